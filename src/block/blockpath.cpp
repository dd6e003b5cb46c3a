// The block path of the signal routine: the per-block steps, the plain path
// one sample at a time, and the fast path, the first pass over a stretch of
// samples (phases, counts) and then the evaluator over the whole stretch.
#include "block/block.h"

#include "numeric/accumulator.h"

t_ondavi_isa ondavi_best_isa()
{
    static const t_ondavi_isa best = ondavi_cpu_has_avx2() ? t_ondavi_isa::avx2 : t_ondavi_isa::baseline;
    return best;
}

t_ondavi_path ondavi_best_path()
{
    return ondavi_best_isa() == t_ondavi_isa::avx2 ? t_ondavi_path::avx2 : t_ondavi_path::baseline;
}

double ondavi_block_plain(t_wavefunc wave, const t_ondavi_blockconst &c, double a, const float *frequency,
                          const float *width, float *out, int n)
{
    for (int i = 0; i < n; ++i) {
        // Both inputs are read before the output is written: the host may
        // hand the same buffer for an input and the output.
        const float f = frequency[i];
        const float pw = width[i];
        if (f > 0.0f) {
            // Each sample runs at the phase before its own increment.
            const float phase = static_cast<float>(ondavi_wrap(a));
            a += static_cast<double>(f * c.inv);
            out[i] = wave(ondavi_harmoniccount(c.limit / f, c.maximum), phase, pw);
        } else {
            // No frequency (0, negative or NaN): silence, and the next
            // sounding sample starts the cycle afresh at phase 0.
            out[i] = 0.0f;
            a = ONDAVI_WRAPBIAS;
        }
    }
    return a;
}

double ondavi_block_fast(const t_ondavi_blockwave &wave, const t_ondavi_blockconst &c, double a, const float *frequency,
                         const float *width, float *out, int n, t_ondavi_isa isa)
{
    // Scratch for one stretch lives on the stack: nothing is allocated per
    // block, and a long block is taken a stretch at a time.
    alignas(32) float phase[ONDAVI_CHUNK];
    alignas(32) unsigned int count[ONDAVI_CHUNK];
    alignas(32) uint32_t keep[ONDAVI_CHUNK];
    const t_ondavi_blockfunc block = ondavi_blockform(wave, isa);
    for (int start = 0; start < n; start += ONDAVI_CHUNK) {
        const int length = n - start < ONDAVI_CHUNK ? n - start : ONDAVI_CHUNK;
        // The stretch's frequencies are all read here, before its outputs
        // are written, so the output may share the frequency buffer.
        bool uniform = false;
        a = ondavi_lanes_fill(c, a, frequency + start, length, phase, count, keep, isa, uniform);
        // Every phase the first pass leaves is a wrapped accumulator rounded
        // to single precision: in [0, 1].
        block({phase, count, keep, width + start, out + start, length, wave.wave, uniform, true});
    }
    return a;
}

t_ondavi_blockconst ondavi_block_constants(t_ondavi_blockstate &s, float sr)
{
    // Per block: the sample rate may change between blocks, so everything
    // derived from it is recomputed here and nowhere per sample.
    t_ondavi_blockconst c;
    c.inv = 1.0f / sr;
    const float nyquist = sr * 0.5f - 1.0f;
    s.nyquist = nyquist;
    c.limit = s.cutoff != 0.0f ? s.cutoff : nyquist;
    c.maximum = s.maximum;
    return c;
}

void ondavi_block_perform(t_ondavi_blockstate &s, float sr, const float *frequency, const float *width, float *out,
                          int n, t_ondavi_path path)
{
    double a = s.phase + ONDAVI_WRAPBIAS;
    const t_ondavi_blockconst c = ondavi_block_constants(s, sr);
    if (s.wave.fine)
        a = ondavi_block_fine(s.wave.fine, c, a, frequency, width, out, n);
    else if (path == t_ondavi_path::plain)
        a = ondavi_block_plain(s.wave.wave, c, a, frequency, width, out, n);
    else
        a = ondavi_block_fast(s.wave, c, a, frequency, width, out, n,
                              path == t_ondavi_path::avx2 ? t_ondavi_isa::avx2 : t_ondavi_isa::baseline);
    s.phase = ondavi_wrap(a);
}
