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
    float *phase;  // voices x stretch, plus ONDAVI_MAXLANES
    unsigned int *count;
    uint32_t *keep;
    uint32_t *word;           // the fine set's rows of low words in place of phases
    float *width;             // voices x stretch
    float *out;               // one call of a block form: ONDAVI_STRETCH
    double *a;                // the voices' biased accumulators
    bool *uniform;            // per voice: its row of the stretch is uniform
    t_ondavi_ramp *ramp;      // per voice: its row's phases, when a ramp
    t_ondavi_ramp *gathered;  // the ramps of one call's voices
    int *member;              // and those voices
    unsigned int *key;        // per voice with a ramp: what its form reads of its count
    bool *taken;              // per voice: run in this stretch already
    // Per voice, the first pass's step for the constant frequency it last
    // held, found with the block constants `held_for` (null in a scratch
    // that is not kept from one block to the next).
    t_ondavi_rampstep *held;
    t_ondavi_blockconst held_for;
    int voices;  // what the scratch was laid out for
    int stretch;
};

// The stretch of blocks of n samples: the block itself up to ONDAVI_STRETCH.
constexpr int ondavi_voices_stretch(int n) { return n < ONDAVI_STRETCH ? (n > 0 ? n : 1) : ONDAVI_STRETCH; }

// The scratch pieces in order, each rounded up to 64 bytes.
struct t_ondavi_scratchsizes {
    size_t marks, width, out, a, uniform, ramp, member, held;
};
constexpr t_ondavi_scratchsizes ondavi_voices_sizes(int voices, int n)
{
    const size_t v = static_cast<size_t>(voices > 0 ? voices : 1);
    const size_t stretch = static_cast<size_t>(ondavi_voices_stretch(n));
    const auto round = [](size_t b) { return (b + 63) / 64 * 64; };
    // The rows are padded to whole vectors after the last one.
    return {round((v * stretch + ONDAVI_MAXLANES) * sizeof(float)),
            round(v * stretch * sizeof(float)),
            round(ONDAVI_STRETCH * sizeof(float)),
            round(v * sizeof(double)),
            round(v * sizeof(bool)),
            round(v * sizeof(t_ondavi_ramp)),
            round(v * sizeof(int)),
            round(v * sizeof(t_ondavi_rampstep))};
}

// Bytes of scratch for `voices` voices in blocks of n samples.
constexpr size_t ondavi_voices_scratchbytes(int voices, int n)
{
    const t_ondavi_scratchsizes z = ondavi_voices_sizes(voices, n);
    // Four rows (phase, count, keep, word) and two of the flags', the ramps'
    // and the members' pieces: uniform and taken, ramp and gathered, member
    // and key; + 64: room to align the start.
    return 4 * z.marks + z.width + z.out + z.a + 2 * z.uniform + 2 * z.ramp + 2 * z.member + z.held + 64;
}
// Lays the scratch out over `bytes` obtained for (voices, n), cleared unless
// `clear` is false (and then without the steps kept from block to block);
// the memory needs no alignment beyond the host's allocator's 8 bytes.
t_ondavi_voicescratch ondavi_voices_layout(void *memory, int voices, int n, bool clear = true);

// One block of all voices.  Channel v of a signal starts at base + v *
// stride (the host lays a multichannel signal out as channels of n samples
// one after another: stride n); a width stride of 0 gives every voice the
// one width channel.  phase[v] is voice v's x_phase, read at the start and
// written at the end; voice 0's is at phase0 instead where that is given
// (the host object's x_phase, which its messages and its single channel
// read and write).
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
    double *phase0 = nullptr;
    const t_ondavi_tableset *tables = &ondavi_tables_default;
};
void ondavi_voices_block(const t_ondavi_voiceblock &b, t_ondavi_isa isa);
// The same from the voices' biased accumulators in the scratch (its `a`),
// which it leaves there after the block; phase is not read.
void ondavi_voices_run(const t_ondavi_voiceblock &b, t_ondavi_isa isa);
