// The block path of the signal routine: the first pass over a stretch of
// samples (phases, counts), then the evaluator over the whole stretch.
#include "object/fastpath.h"
#include "tables/processor.h"

bool ondavi_cpu_has_avx2()
{
#if ONDAVI_X86
    return ondavi_processor_avx2();
#else
    return false;
#endif
}

t_ondavi_isa ondavi_best_isa()
{
    static const t_ondavi_isa best = ondavi_cpu_has_avx2() ? t_ondavi_isa::avx2 : t_ondavi_isa::baseline;
    return best;
}

double ondavi_block_fast(const t_ondavi *x, const t_ondavi_blockconst &c, double a,
                         const t_sample *frequency, const t_sample *width, t_sample *out, int n,
                         t_ondavi_isa isa)
{
    // Scratch for one stretch lives on the stack: nothing is allocated per
    // block, and a long block is taken a stretch at a time.
    alignas(32) float phase[ONDAVI_CHUNK];
    alignas(32) unsigned int count[ONDAVI_CHUNK];
    alignas(32) uint32_t keep[ONDAVI_CHUNK];
    const t_ondavi_blockfunc block = ondavi_blockwave(x->x_wave, isa);
    for (int start = 0; start < n; start += ONDAVI_CHUNK) {
        const int length = n - start < ONDAVI_CHUNK ? n - start : ONDAVI_CHUNK;
        // The stretch's frequencies are all read here, before its outputs
        // are written, so the output may share the frequency buffer.
        bool uniform = false;
        a = ondavi_lanes_fill(c, a, frequency + start, length, phase, count, keep, isa, uniform);
        // Every phase the first pass leaves is a wrapped accumulator rounded
        // to single precision: in [0, 1].
        block({phase, count, keep, width + start, out + start, length, x->x_wave, uniform, true});
    }
    return a;
}
