// The sync and phase-modulation modes' block: every waveform rendered as its
// naive shape (a column of the waveform catalogue) plus a band-limited
// residual (the shared residual tables) at each of its discontinuities, natural or made by a reset,
// each at its instant within the sample.
//
// Per sample the read phase moves from where it was at the previous sample
// to where it is now: by the accumulator's increment and the change of the
// phase offset, or, when the master's phase falls in between, up to the
// instant of the fall, where the accumulator restarts at 0, and on from
// there.  Every point where one of the shape's terms wraps (or turns a
// corner) along that path, in either direction, adds a step (or ramp)
// residual; the reset itself adds one for the jump of the whole shape (and
// one for the change of its slope).  Whether a term wrapped is read off the
// same values the naive samples are made of, so an event exactly on a
// sample is on the same side for the sample and for its residual.
//
// The kernel is linear phase: the output is late by ONDAVI_RESIDUAL_HALF
// (32) samples, always, whether or not anything drives the new inlets.  The
// samples of the last 2 * ONDAVI_RESIDUAL_HALF output instants are still
// being summed when a block ends; they wait at the front of each voice's
// accumulator for the next block.
//
// Inputs beyond the musical range are made harmless before they meet the
// arithmetic: a frequency, phase offset or width that is not finite counts
// as 0, and a width is taken within 2^17 either way; a master sample that is
// not finite is passed over; a motion of more than half a cycle between two
// samples is taken the short way round, as sampling itself would show it.
#pragma once

#include "block/block.h"
#include "tables/residuals.h"
#include "waves/naive.h"

#include <cstddef>

// One voice between blocks.
struct t_ondavi_residualvoice {
    double phase;      // the accumulator at the last sample rendered, [0, 1)
    double next;       // the phase the next sample runs at unless reset or set
    float increment;   // the last sample's, cycles per sample
    float master;      // the last finite master phase
    float offset;      // the last phase offset
    float offsets[2];  // the two before it, oldest first
    float width;       // the last width
    float widths[2];
    int shape;  // catalogue entry last rendered; -1 before the first sample
};

// Floats of accumulator per voice for blocks of n samples.
inline size_t ondavi_residual_accsize(int n) { return static_cast<size_t>(n) + 2 * ONDAVI_RESIDUAL_HALF; }

// A voice as it starts: silent before its first sample, which runs at the
// host object's phase.
t_ondavi_residualvoice ondavi_residual_start();

// One block of every voice.  Channel v of a signal starts at base + v *
// stride (stride 0: one channel for every voice); a null master or offset
// means no such inlet.  phase[v] is voice v's phase as the host object
// keeps it: read (a value other than the voice's own next phase has been
// set by a message) and written back.  acc holds voices accumulators of
// ondavi_residual_accsize(n) floats.  The outputs are written after every
// input has been read.
template <typename Sample>
struct t_ondavi_residualblock {
    int voices;
    int n;
    float inv;  // 1 / sample rate
    int shape;  // catalogue entry of the waveform
    const Sample *frequency;
    ptrdiff_t frequency_stride;
    const Sample *width;
    ptrdiff_t width_stride;
    const Sample *master;
    ptrdiff_t master_stride;
    const Sample *offset;
    ptrdiff_t offset_stride;
    Sample *out;
    ptrdiff_t out_stride;
    double *const *phase;  // voices pointers to the host object's phases
    t_ondavi_residualvoice *voice;
    float *acc;
    // Every event through the one general routine, none through the
    // shortcuts for a straight path: the reference the shortcuts are held
    // to, bit for bit.
    bool plain = false;
};

// With the given instruction set (AVX2 or AVX-512 only where the processor
// has it; a processor with AVX2 alone runs the AVX2 build for either): the
// same bits every way.
template <typename Sample>
void ondavi_residual_block(const t_ondavi_residualblock<Sample> &b, t_ondavi_isa isa = ondavi_best_isa());

// One build of the engine, for each sample type: the AVX2 and AVX-512 ones
// (on x86), for ondavi_residual_block alone.
struct t_ondavi_residualbuild {
    void (*single)(const t_ondavi_residualblock<float> &);
    void (*wide)(const t_ondavi_residualblock<double> &);
};
extern const t_ondavi_residualbuild ondavi_residual_avx2;
extern const t_ondavi_residualbuild ondavi_residual_avx512;
