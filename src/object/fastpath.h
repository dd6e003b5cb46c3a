// The signal routine's two ways through a block.
//
// The plain path is the reference: one sample at a time, the phase, the
// harmonic count and one call of x_wave, in the order the routine is defined.
// The fast path computes the same samples a block at a time: first every
// sample's phase and harmonic count, then the evaluator over the whole block,
// with the table choice made once per harmonic count and, on processors with
// AVX2, eight samples per instruction.  Every step keeps its precision, order
// and rounding, so the two paths agree to the bit; the tests hold them to it.
#pragma once

#include "ondavi.h"

#include <cstdint>

// The instruction sets the fast path is compiled for.  One binary carries
// both and picks the better one once, from what the processor reports.  The
// AVX2 forms exist on x86 only; elsewhere (ARM, say) the baseline serves
// alone.  Defining ONDAVI_X86 as 0 builds that configuration here too.
#ifndef ONDAVI_X86
#if defined(__x86_64__) || defined(__i386__)
#define ONDAVI_X86 1
#else
#define ONDAVI_X86 0
#endif
#endif
enum class t_ondavi_isa { baseline, avx2 };

bool ondavi_cpu_has_avx2();
t_ondavi_isa ondavi_best_isa();

// The block constants that the per-block steps of the routine derive.
struct t_ondavi_blockconst {
    float inv;             // 1 / sample rate
    float limit;           // the cutoff, or the Nyquist limit when it is 0
    unsigned int maximum;  // x_maxharmonics
};

// Both run one block of the routine after its per-block steps, from the
// biased accumulator a, and return the accumulator after the last sample.
// The width and output vectors may be the frequency vector itself.
double ondavi_block_plain(const t_ondavi *x, const t_ondavi_blockconst &c, double a,
                          const t_sample *frequency, const t_sample *width, t_sample *out, int n);
double ondavi_block_fast(const t_ondavi *x, const t_ondavi_blockconst &c, double a,
                         const t_sample *frequency, const t_sample *width, t_sample *out, int n,
                         t_ondavi_isa isa);

// The routine's per-block steps around a block of either path, so that tests
// and benchmarks can run a chosen path on a record as the host would.
enum class t_ondavi_path { plain, baseline, avx2 };
void ondavi_perform_with(t_ondavi *x, float sr, const t_sample *frequency, const t_sample *width,
                         t_sample *out, int n, t_ondavi_path path);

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
    const t_sample *width;  // the caller's width vector, n entries
    t_sample *out;          // the caller's output vector, n entries
    int n;
    t_wavefunc wave;        // the evaluator, for samples computed one by one
    bool uniform;           // every sample sounding, all of one count
    // Every phase is known to lie in [0, 1], as the routine's wrapped phases
    // do; when false the block form looks for itself.
    bool in_cycle = false;
};

// An evaluator run over a stretch of lanes.
typedef void (*t_ondavi_blockfunc)(const t_ondavi_lanes &lanes);
// The block form of an evaluator for the given instruction set.  Evaluators
// that are not the catalogue's, and the exact ones while the sine source is
// not the four-point sine, run one call per sample.
t_ondavi_blockfunc ondavi_blockwave(t_wavefunc wave, t_ondavi_isa isa);
// One call of lanes.wave per sounding sample, +0 for a silent one.
void ondavi_block_each(const t_ondavi_lanes &lanes);
// The AVX2 block forms of the catalogue's evaluators, null for any other.
t_ondavi_blockfunc ondavi_blockwave_avx2(t_wavefunc wave);
// The block forms of the catalogue's evaluators for any processor, null for
// any other evaluator.
t_ondavi_blockfunc ondavi_blockwave_portable(t_wavefunc wave);

// First pass over one stretch: phase, count and keep for every sample (and
// the padding after them), from the biased accumulator a; returns the
// accumulator after the stretch, and in `uniform` whether every sample is
// sounding and of one count.
double ondavi_lanes_fill(const t_ondavi_blockconst &c, double a, const t_sample *frequency, int n,
                         float *phase, unsigned int *count, uint32_t *keep, t_ondavi_isa isa, bool &uniform);
