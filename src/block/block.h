// The block path: the signal routine's work on one block, without the host.
//
// The plain path is the reference: one sample at a time, the phase, the
// harmonic count and one call of the evaluator, in the order the routine is
// defined.  The fast path computes the same samples a block at a time: first
// every sample's phase and harmonic count (lanes.cpp), then the evaluator
// over the whole block (the block forms), with the table choice made once
// per harmonic count and, on processors with AVX2, eight samples per
// instruction.  Every step keeps its precision, order and rounding, so the
// two paths agree to the bit; the tests hold them to it.
//
// The host object fills a t_ondavi_blockstate from its record and hands the
// signal vectors over (object/perform.cpp); what comes back is the phase of
// the next block and the Nyquist limit the block ran with.
#pragma once

#include "numeric/constants.h"
#include "numeric/processor.h"

#include <cstdint>

// ---------------------------------------------------------------- processors

// The instruction sets the fast path is compiled for.  One binary carries
// both and picks the better one once, from what the processor reports.
enum class t_ondavi_isa { baseline, avx2 };
t_ondavi_isa ondavi_best_isa();

// ---------------------------------------------------------------- one block

// The block constants that the per-block steps of the routine derive.
struct t_ondavi_blockconst {
    float inv;             // 1 / sample rate
    float limit;           // the cutoff, or the Nyquist limit when it is 0
    unsigned int maximum;  // the harmonic count's upper bound
};

// The evaluator a block runs: the function, and its catalogue entry
// (ondavi_waveentry), by which the block forms are chosen.
struct t_ondavi_blockwave {
    t_wavefunc wave;
    int entry;         // catalogue index, -1 for an evaluator not listed there
    bool approximate;  // the entry's approximate evaluator
    // The entry's twin on the fine table set, null for none: a block runs it
    // (ondavi_block_fine) in place of the evaluator.
    t_finewavefunc fine = nullptr;
};

// What the block path needs of an instance, filled by the host object.
struct t_ondavi_blockstate {
    double phase;          // in: this block's first phase; out: the next block's
    float cutoff;          // harmonic-count cutoff in Hz; 0 = Nyquist limit
    unsigned int maximum;  // upper bound of the harmonic count
    t_ondavi_blockwave wave;
    float nyquist;  // out: sample rate * 0.5 - 1
};

// Which way through a block: the reference, or the fast path with the given
// instruction set.
enum class t_ondavi_path { plain, baseline, avx2 };
// The path the routine runs on this processor, chosen once.
t_ondavi_path ondavi_best_path();

// The routine's per-block steps before any sample: the block constants from
// the sample rate and the record's settings, and the Nyquist limit stored
// in s.  Every block of every path starts with them.
t_ondavi_blockconst ondavi_block_constants(t_ondavi_blockstate &s, float sr);

// The routine's per-block steps around a block of the given path.  The width
// and output vectors may be the frequency vector itself.
void ondavi_block_perform(t_ondavi_blockstate &s, float sr, const float *frequency, const float *width, float *out,
                          int n, t_ondavi_path path);

// Both run one block after the per-block steps, from the biased accumulator
// a, and return the accumulator after the last sample.
double ondavi_block_plain(t_wavefunc wave, const t_ondavi_blockconst &c, double a, const float *frequency,
                          const float *width, float *out, int n);
// The fine set's block, on every path: ondavi_block_plain's steps with the
// fine evaluator, which takes the wrapped accumulator in double precision.
// Returns the accumulator after the last sample.
double ondavi_block_fine(t_finewavefunc wave, const t_ondavi_blockconst &c, double a, const float *frequency,
                         const float *width, float *out, int n);
double ondavi_block_fast(const t_ondavi_blockwave &wave, const t_ondavi_blockconst &c, double a, const float *frequency,
                         const float *width, float *out, int n, t_ondavi_isa isa);

// ---------------------------------------------------------------- lanes

// The samples of one stretch of a block after the first pass: phase and
// harmonic count of each sample, and `keep`, all ones for a sample with a
// positive frequency and 0 for a silent one (its output is +0).  These
// three hold n entries rounded up to a multiple of 8, the extra ones silent;
// in a uniform stretch only phase and count[0] are filled in.
inline constexpr int ONDAVI_CHUNK = 256;  // a multiple of 8
struct t_ondavi_lanes {
    const float *phase;
    const unsigned int *count;
    const uint32_t *keep;
    const float *width;  // the caller's width vector, n entries
    float *out;          // the caller's output vector, n entries
    int n;
    t_wavefunc wave;  // the evaluator, for samples computed one by one
    bool uniform;     // every sample sounding, all of one count
    // Every phase is known to lie in [0, 1], as the routine's wrapped phases
    // do; when false the block form looks for itself.
    bool in_cycle = false;
};

// An evaluator run over a stretch of lanes.
typedef void (*t_ondavi_blockfunc)(const t_ondavi_lanes &lanes);
// The block form of an evaluator for the given instruction set, chosen by
// its catalogue entry.  Evaluators that are not the catalogue's, and the
// exact ones while the sine source is not the four-point sine, run one call
// per sample.
t_ondavi_blockfunc ondavi_blockform(const t_ondavi_blockwave &wave, t_ondavi_isa isa);
// The same for an evaluator given by itself (its entry looked up).
t_ondavi_blockfunc ondavi_blockwave(t_wavefunc wave, t_ondavi_isa isa);
// One call of lanes.wave per sounding sample, +0 for a silent one.
void ondavi_block_each(const t_ondavi_lanes &lanes);
// The AVX2 block forms of the catalogue's entries; null where there are none
// (a processor other than x86).
t_ondavi_blockfunc ondavi_blockwave_avx2(unsigned entry, bool approximate);
// The block forms of the catalogue's entries for any processor.
t_ondavi_blockfunc ondavi_blockwave_portable(unsigned entry, bool approximate);

// First pass over one stretch: phase, count and keep for every sample (and
// the padding after them), from the biased accumulator a; returns the
// accumulator after the stretch, and in `uniform` whether every sample is
// sounding and of one count.
double ondavi_lanes_fill(const t_ondavi_blockconst &c, double a, const float *frequency, int n, float *phase,
                         unsigned int *count, uint32_t *keep, t_ondavi_isa isa, bool &uniform);
