// The block path of the signal routine: the per-block steps, the plain path
// one sample at a time, and the fast path, one voice of the voices' loop.
#include "block/block.h"
#include "block/voices.h"

#include "numeric/accumulator.h"

t_ondavi_isa ondavi_best_isa()
{
    static const t_ondavi_isa best = ondavi_cpu_has_avx512() ? t_ondavi_isa::avx512
                                     : ondavi_cpu_has_avx2() ? t_ondavi_isa::avx2
                                                             : t_ondavi_isa::baseline;
    return best;
}

t_ondavi_isa ondavi_isa_of(t_ondavi_path path)
{
    return path == t_ondavi_path::avx512 ? t_ondavi_isa::avx512
           : path == t_ondavi_path::avx2 ? t_ondavi_isa::avx2
                                         : t_ondavi_isa::baseline;
}

t_ondavi_path ondavi_best_path()
{
    switch (ondavi_best_isa()) {
    case t_ondavi_isa::avx512:
        return t_ondavi_path::avx512;
    case t_ondavi_isa::avx2:
        return t_ondavi_path::avx2;
    case t_ondavi_isa::baseline:
        break;
    }
    return t_ondavi_path::baseline;
}

namespace {

// One sample after another, in the order the routine is defined.  The
// evaluator takes the wrapped phase in the precision its tables are read at:
// single for the banks, double for the fine set.
template <typename Phase, typename Wave>
double serial_block(Wave wave, const t_ondavi_blockconst &c, double a, const float *frequency, const float *width,
                    float *out, int n)
{
    for (int i = 0; i < n; ++i) {
        // Both inputs are read before the output is written: the host may
        // hand the same buffer for an input and the output.
        const float f = frequency[i];
        const float pw = width[i];
        if (f > 0.0f) {
            // Each sample runs at the phase before its own increment.
            const Phase phase = static_cast<Phase>(ondavi_wrap(a));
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

}  // namespace

double ondavi_block_plain(t_wavefunc wave, const t_ondavi_blockconst &c, double a, const float *frequency,
                          const float *width, float *out, int n)
{
    return serial_block<float>(wave, c, a, frequency, width, out, n);
}

double ondavi_block_fine(t_finewavefunc wave, const t_ondavi_blockconst &c, double a, const float *frequency,
                         const float *width, float *out, int n)
{
    return serial_block<double>(wave, c, a, frequency, width, out, n);
}

double ondavi_block_fast(const t_ondavi_blockwave &wave, const t_ondavi_blockconst &c, double a, const float *frequency,
                         const float *width, float *out, int n, t_ondavi_isa isa, const t_ondavi_tableset &tables)
{
    // One voice's scratch lives on the stack: nothing is allocated per
    // block, and a long block is taken a stretch at a time.
    alignas(64) unsigned char memory[ondavi_voices_scratchbytes(1, ONDAVI_STRETCH)];
    t_ondavi_voicescratch scratch = ondavi_voices_layout(memory, 1, n, false);
    scratch.a[0] = a;
    t_ondavi_voiceblock b;
    b.c = c;
    b.wave = wave;
    b.voices = 1;
    b.n = n;
    b.frequency = frequency;
    b.frequency_stride = 0;
    b.width = width;
    b.width_stride = 0;
    b.out = out;
    b.out_stride = 0;
    b.phase = nullptr;
    b.scratch = &scratch;
    b.tables = &tables;
    ondavi_voices_run(b, isa);
    return scratch.a[0];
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
    if (path == t_ondavi_path::plain)
        a = s.wave.fine ? ondavi_block_fine(s.wave.fine, c, a, frequency, width, out, n)
                        : ondavi_block_plain(s.wave.wave, c, a, frequency, width, out, n);
    else
        a = ondavi_block_fast(s.wave, c, a, frequency, width, out, n, ondavi_isa_of(path));
    s.phase = ondavi_wrap(a);
}
