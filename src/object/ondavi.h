// ondavi~: alias-free periodic waveforms for Pure Data.
//
// The chief header of the host object: the instance record and the host
// methods, and, through the lower layers' headers it includes, everything
// the parts of the object share: the constants and the function types
// (numeric/), the sine table, the banks and their build (tables/), the
// evaluators and the waveform catalogue (waves/).
//
// How it works, in short: each output sample is a waveform's Fourier series
// cut off after exactly N harmonics (N = cutoff / frequency).  Instead of
// summing N sines per sample, four banks of wavetables hold cumulative sums
// in steps of 8 harmonics (8, 16, ..., 1104); an exact evaluator reads the
// nearest table and adds or removes the at most four harmonics by which it
// differs from N.  An approximate evaluator reads one table and stops there.
//
// The layers, from the top: object/ (this host object, the only code that
// knows the host), block/ (the signal routine's work on a block), waves/
// (evaluators and catalogue), tables/ (sine table, partial sums, banks,
// build) and numeric/ (constants, split, four-point read, series terms).
// Each includes only its own and the layers below.
#pragma once

// The DSP layers are compiled with ONDAVI_DSP_ONLY defined: none of them may
// reach the host object.
#ifdef ONDAVI_DSP_ONLY
#error "a DSP layer includes the host object"
#endif

#include <m_pd.h>

#include "block/residual.h"
#include "block/voices.h"
#include "numeric/constants.h"
#include "numeric/interp.h"
#include "numeric/split.h"
#include "object/flags.h"
#include "object/samples.h"
#include "tables/banks.h"
#include "tables/fine.h"
#include "tables/lifetime.h"
#include "tables/partials.h"
#include "tables/sine.h"
#include "waves/catalogue.h"
#include "waves/evaluators.h"

#include <cstdint>

// The instance record.  The field order is fixed; x_obj must come first.
struct t_ondavi {
    t_object x_obj;
    double x_phase;               // phase of the next block's first sample, cycles
    t_float x_f;                  // left inlet's scalar: frequency in Hz (the host's float)
    float x_nyquist;              // last block's sample rate * 0.5 - 1 (0 before)
    float x_cutoff;               // harmonic-count cutoff in Hz; 0 = Nyquist limit
    unsigned int x_maxharmonics;  // upper bound of the harmonic count
    int x_approximate;            // nonzero: table-only evaluators
    t_symbol *x_type;             // the waveform name last given
    t_wavefunc x_wave;            // the current evaluator
    // x_wave's catalogue entry and mode, set with it (ondavi_setwave), which
    // the block path reads to choose its block form.
    t_ondavi_blockwave x_form;
    // Voices, where the host has multichannel signals:
    // one per channel of the frequency signal, sized at DSP set-up.  Voice
    // 0's phase is x_phase; a record of zeros is one voice.
    int x_voices;           // voices of the DSP chain; 0 or 1: one
    int x_voicecapacity;    // entries of x_voicephase
    double *x_voicephase;   // voice k's phase (entry 0 unused: x_phase)
    int x_phasecount;       // entries of x_phasevalues
    float *x_phasevalues;   // the "phases" values, for voices yet to come
    void *x_scratch;        // the voices' scratch, x_scratchbytes long,
    size_t x_scratchbytes;  // laid out in x_voicework
    t_ondavi_voicescratch x_voicework;
    // The double-precision host's conversion scratch,
    // x_hostcount floats, sized at DSP set-up; null in Pd.
    float *x_hostsamples;
    size_t x_hostcount;
    // The creation flags given before the waveform name.
    t_ondavi_flags x_flags;
    // The sync and phase-modulation modes' state, private to those modes,
    // sized at DSP set-up; null in the default mode.
    struct t_ondavi_residuals *x_residual;
};

extern t_class *ondavi_class;

// ---------------------------------------------------------------- host object

extern "C" __attribute__((visibility("default"))) void ondavi_tilde_setup(void);
void *ondavi_new(t_symbol *selector, int argc, t_atom *argv);
void ondavi_delete(t_ondavi *x);
void ondavi_dsp(t_ondavi *x, t_signal **sp);
t_int *ondavi_perform(t_int *w);

void ondavi_ft1(t_ondavi *x, t_floatarg phase);
// x_wave = wave, and x_form with it.
void ondavi_setwave(t_ondavi *x, t_wavefunc wave);
// Voices: the DSP set-up in a multichannel host, the
// routine of a block of voices, "phases", and the release of their state.
void ondavi_dsp_voices(t_ondavi *x, t_signal **sp);
t_int *ondavi_perform_voices(t_int *w);
void ondavi_phases(t_ondavi *x, t_symbol *selector, int argc, t_atom *argv);
void ondavi_voices_free(t_ondavi *x);
// The chain's voices from now on, with a phase for each: voices that remain
// keep theirs, a new one starts at its "phases" value or at 0.  False when
// there is no memory.
bool ondavi_voices_setphases(t_ondavi *x, int voices);
// The sync and phase-modulation modes: their DSP
// set-up, their routine, and the release of their state.
void ondavi_dsp_residual(t_ondavi *x, t_signal **sp);
t_int *ondavi_perform_residual(t_int *w);
void ondavi_residual_free(t_ondavi *x);
void ondavi_type(t_ondavi *x, t_symbol *name);
void ondavi_cutoff(t_ondavi *x, t_floatarg cutoff);
void ondavi_max(t_ondavi *x, t_floatarg maximum);
void ondavi_approximate(t_ondavi *x, t_floatarg flag);
void ondavi_fine(t_ondavi *x, t_floatarg flag);
void ondavi_print(t_ondavi *x, t_floatarg frequency);
void ondavi_testsine(t_ondavi *x, t_floatarg phase);

// Looks a waveform name up in the catalogue by exact string equality; null
// when it is not listed (or there is no name).
const t_ondavi_wave *ondavi_findwave(const t_symbol *name);
