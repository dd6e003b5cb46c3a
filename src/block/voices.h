// Voices: one instance playing many oscillators at once, one per channel of
// a multichannel frequency signal, each voice exactly what a single-channel
// instance fed that voice's frequency and width would play.
//
// A block of voices is taken in stretches of time.  For each stretch the
// first pass of the single-voice block path turns every voice's frequencies
// into phases, harmonic counts and silence marks, one row per voice.  Then
// the evaluator's block form runs over the rows of several voices laid end
// to end (voices of one constant count, the usual case of a chord or a
// unison, share one call), so that its fixed cost per call is shared.  All
// inputs of a stretch are read before any of its outputs is written: an
// output channel may share the memory of any input channel, as the host
// allows.
#pragma once

#include "block/block.h"

#include <cstddef>
#include <cstdint>

// Scratch of one instance's voices, laid out by ondavi_voices_layout in one
// block the caller obtains at DSP set-up (nothing is allocated per block).
struct t_ondavi_voicescratch {
    float *phase;  // voices x stretch, plus 8
    unsigned int *count;
    uint32_t *keep;
    float *width;   // voices x stretch
    float *out;     // one call of a block form: ONDAVI_CHUNK + 8
    double *a;      // the voices' biased accumulators
    bool *uniform;  // per voice: its row of the stretch is uniform
    int voices;     // what the scratch was laid out for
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
    t_ondavi_blockwave wave;
    int voices;
    int n;
    const float *frequency;
    ptrdiff_t frequency_stride;
    const float *width;
    ptrdiff_t width_stride;
    float *out;
    ptrdiff_t out_stride;
    double *phase;
    t_ondavi_voicescratch *scratch;
};
void ondavi_voices_block(const t_ondavi_voiceblock &b, t_ondavi_isa isa);
