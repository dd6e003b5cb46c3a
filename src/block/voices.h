// Voices: one instance playing many oscillators at once, one per channel of
// a multichannel frequency signal, each voice exactly what a single-channel
// instance fed that voice's frequency and width would play.
//
// A block of voices is taken in stretches of time.  For each stretch the
// first pass turns every voice's frequencies into phases, harmonic counts
// and silence marks, voices side by side in the vector lanes (each voice's
// accumulator is its own chain; four chains per vector have no serial
// dependency between them).  Then the evaluator's block form runs over the
// marks of several voices laid end to end, so that its fixed cost per call
// is shared by them.  All inputs of a stretch are read before any of its
// outputs is written: an output channel may share the memory of any input
// channel, as the host allows.
#pragma once

#include "object/fastpath.h"
#include "ondavi.h"

#include <cstddef>
#include <cstdint>

// Scratch of one instance's voices, laid out by ondavi_voices_layout in one
// block the caller obtains at DSP set-up (nothing is allocated per block).
struct t_ondavi_voicescratch {
    float *phase;          // voices (rounded up to 8) x stretch, plus 8
    unsigned int *count;
    uint32_t *keep;
    float *width;          // voices x stretch
    float *out;            // one call of a block form: ONDAVI_CHUNK + 8
    float *silence;        // a stretch of zeros, for the padding voices
    double *a;             // the voices' biased accumulators (rounded up to 4)
    bool *uniform;         // per voice: its row of the stretch is uniform
    int voices;            // what the scratch was laid out for
    int stretch;
};

// Bytes of scratch for `voices` voices in blocks of n samples.
size_t ondavi_voices_scratchbytes(int voices, int n);
// Lays the scratch out over `bytes` obtained for (voices, n); the memory
// needs no alignment beyond the host's allocator's 8 bytes.
t_ondavi_voicescratch ondavi_voices_layout(void *memory, int voices, int n);

// One block of all voices.  Channel v of a signal starts at base + v *
// stride (the host lays a multichannel signal out as channels of n samples
// one after another: stride n); a width stride of 0 gives every voice the
// one width channel.  phase[v] is voice v's x_phase, read at the start and
// written at the end.
struct t_ondavi_voiceblock {
    t_ondavi_blockconst c;
    t_wavefunc wave;
    int voices;
    int n;
    const t_sample *frequency;
    ptrdiff_t frequency_stride;
    const t_sample *width;
    ptrdiff_t width_stride;
    t_sample *out;
    ptrdiff_t out_stride;
    double *phase;
    t_ondavi_voicescratch *scratch;
};
void ondavi_voices_block(const t_ondavi_voiceblock &b, t_ondavi_isa isa);

// The first pass over voices v0 .. v0 + 3 (those at or beyond `voices`
// read silence) for `length` samples from `start`: phases, counts and marks
// into the scratch rows of those voices.  The AVX2 form; null where the
// processor or the build has none.
struct t_ondavi_voicepass {
    const t_ondavi_blockconst *c;
    const t_sample *frequency[4];
    double *a;  // four biased accumulators, in and out
    float *phase[4];
    unsigned int *count[4];
    uint32_t *keep[4];
    int length;
};
void ondavi_voices_fill_avx2(const t_ondavi_voicepass &p);
