// ondavi~: alias-free periodic waveforms for Pure Data.
//
// This header declares everything the three parts of the object share:
// the instance record, the evaluator / partial-sum / sine-source types,
// the table constants and the process-wide tables.
//
// How it works, in short: each output sample is a waveform's Fourier series
// cut off after exactly N harmonics (N = cutoff / frequency).  Instead of
// summing N sines per sample, four banks of wavetables hold cumulative sums
// in steps of 8 harmonics (8, 16, ..., 1104); an exact evaluator reads the
// nearest table and adds or removes the at most four harmonics by which it
// differs from N.  An approximate evaluator reads one table and stops there.
#pragma once

#include <m_pd.h>

#include <cstdint>

// ---------------------------------------------------------------- constants

// Points per cycle of every table.
inline constexpr unsigned ONDAVI_TABSIZE = 2048;
// Stored points: one guard point before phase 0 and two after the cycle, so a
// four-point read at any index 0..2047 stays inside the array and never wraps.
inline constexpr unsigned ONDAVI_TABPOINTS = ONDAVI_TABSIZE + 3;
// Harmonics added from one wavetable to the next.  Eight keeps the nearest
// table within four harmonics of any count, so an exact evaluator never sums
// more than four harmonics directly (two for the odd-harmonic series).
inline constexpr unsigned ONDAVI_HARMSTEP = 8;

// The default maximum number of harmonics; the banks reach exactly this far.
// It can be changed at build time with -DONDAVI_MAXHARMONICS=x (a multiple of
// ONDAVI_HARMSTEP), as the setup banner tells the user.
#ifndef ONDAVI_MAXHARMONICS
#define ONDAVI_MAXHARMONICS 1104
#endif
static_assert(ONDAVI_MAXHARMONICS > 0 && ONDAVI_MAXHARMONICS % ONDAVI_HARMSTEP == 0,
              "ONDAVI_MAXHARMONICS must be a positive multiple of 8");
inline constexpr unsigned ONDAVI_NTABLES = ONDAVI_MAXHARMONICS / ONDAVI_HARMSTEP;

// 3 * 2^19.  Adding it to a phase in [-2^19, 2^19) puts the sum in
// [2^20, 2^21), where a double's last bit is worth exactly 2^-32: the upper
// 32 bits of the sum then hold the integer part and the lower 32 bits the
// fraction, so the phase splits and wraps without floor() or any conversion.
inline constexpr double ONDAVI_WRAPBIAS = 1572864.0;
// The upper 32 bits of ONDAVI_WRAPBIAS's representation.
inline constexpr uint32_t ONDAVI_WRAPBIAS_HIGH = 0x41380000u;

// ---------------------------------------------------------------- types

// One output sample from (harmonic count, phase in cycles, pulse width).
typedef float (*t_wavefunc)(unsigned int n, float phase, float width);
// One series' scaled sum over harmonics first..last at a phase in cycles.
typedef float (*t_partialfunc)(unsigned int first, unsigned int last, float phase);
// sin(2*pi*phase), in double precision.
typedef double (*t_sinfunc)(float phase);

// The instance record.  The field order is fixed; x_obj must come first.
struct t_ondavi {
    t_object x_obj;
    double x_phase;               // phase of the next block's first sample, cycles
    t_float x_f;                  // left inlet's scalar: frequency in Hz
    float x_nyquist;              // last block's sample rate * 0.5 - 1 (0 before)
    float x_cutoff;               // harmonic-count cutoff in Hz; 0 = Nyquist limit
    unsigned int x_maxharmonics;  // upper bound of the harmonic count
    int x_approximate;            // nonzero: table-only evaluators
    t_symbol *x_type;             // the waveform name last given
    t_wavefunc x_wave;            // the current evaluator
};

// A phase split into a table index (0..2047) and a fraction (0..1 inclusive).
struct t_ondavi_split {
    unsigned int index;
    float fraction;
};

// ---------------------------------------------------------------- globals

extern t_class *ondavi_class;
extern int ondavi_count;            // live instances; tables exist while > 0

extern float *ondavi_sin_table;     // ONDAVI_TABPOINTS points of sin(2*pi*x)
extern t_sinfunc ondavi_sin;        // current sine source

// Banks: ONDAVI_NTABLES wavetables each; table g holds harmonics 1..8(g+1).
extern float **ondavi_sawwave_table;
extern float **ondavi_triangle_table;
extern float **ondavi_square_table;
extern float **ondavi_sawtriangle_table;

// ---------------------------------------------------------------- tables

// Defined inline in tables/lookup.h (included at the end of this header).
t_ondavi_split ondavi_phasesplit(float phase);
float ondavi_interp4(const float *table, unsigned int index, float fraction);
float ondavi_lookup4(const float *table, float phase);

double ondavi_sin_real(float phase);
double ondavi_sin_4point(float phase);
bool ondavi_makesintable();

float ondavi_sawwavepart(unsigned int first, unsigned int last, float phase);
float ondavi_squarepart(unsigned int first, unsigned int last, float phase);
float ondavi_trianglepart(unsigned int first, unsigned int last, float phase);
float ondavi_sawtrianglepart(unsigned int first, unsigned int last, float phase);

bool ondavi_dmakewavetable(float **bank, unsigned int g, t_partialfunc partial);
// Builds the sine table and the four banks.  Returns false, with every table
// pointer null and nothing held, when the host runs out of memory.
bool ondavi_maketables();
void ondavi_freetables();

// ---------------------------------------------------------------- evaluators

float ondavi_saw(unsigned int n, float phase, float width);
float ondavi_rsaw(unsigned int n, float phase, float width);
float ondavi_square(unsigned int n, float phase, float width);
float ondavi_triangle(unsigned int n, float phase, float width);
float ondavi_sawtriangle(unsigned int n, float phase, float width);
float ondavi_pulse(unsigned int n, float phase, float width);

float ondavi_saw_aprox(unsigned int n, float phase, float width);
float ondavi_rsaw_aprox(unsigned int n, float phase, float width);
float ondavi_square_aprox(unsigned int n, float phase, float width);
float ondavi_triangle_aprox(unsigned int n, float phase, float width);
float ondavi_sawtriangle_aprox(unsigned int n, float phase, float width);
float ondavi_pulse_aprox(unsigned int n, float phase, float width);

// ---------------------------------------------------------------- host object

extern "C" __attribute__((visibility("default"))) void ondavi_tilde_setup(void);
void *ondavi_new(t_symbol *selector, int argc, t_atom *argv);
void ondavi_delete(t_ondavi *x);
void ondavi_dsp(t_ondavi *x, t_signal **sp);
t_int *ondavi_perform(t_int *w);

void ondavi_ft1(t_ondavi *x, t_floatarg phase);
void ondavi_type(t_ondavi *x, t_symbol *name);
void ondavi_cutoff(t_ondavi *x, t_floatarg cutoff);
void ondavi_max(t_ondavi *x, t_floatarg maximum);
void ondavi_approximate(t_ondavi *x, t_floatarg flag);
void ondavi_print(t_ondavi *x, t_floatarg frequency);
void ondavi_testsine(t_ondavi *x, t_floatarg phase);

// The waveform catalogue: each name with its evaluators, bank and series.
struct t_ondavi_wave {
    const char *name;
    t_wavefunc exact;
    t_wavefunc approximate;
    float ***bank;
    t_partialfunc partial;
};
// Looks a name up by exact string equality; null when it is not listed.
const t_ondavi_wave *ondavi_findwave(const t_symbol *name);
// The evaluator a listed waveform runs with the given approximate flag.
t_wavefunc ondavi_selectwave(const t_ondavi_wave *wave, int approximate);

// The phase split and the four-point read sit in every evaluator's per-sample
// path, so their definitions are inline and every includer must see them.
#include "tables/lookup.h"
