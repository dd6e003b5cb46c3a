// The signal routine: once per block, frequency and width vectors in, one
// waveform vector out.
//
// The routine itself does the per-block steps and hands the samples to the
// block path (fastpath.h), which computes them a block at a time; the plain
// path below, one sample at a time, is the reference it is held to.
#include "ondavi.h"
#include "object/accumulator.h"
#include "object/fastpath.h"

// The six words after the routine: instance, frequency in, width in, out,
// block length, and the frequency inlet's signal, whose sample rate the
// routine reads every block.
void ondavi_dsp(t_ondavi *x, t_signal **sp) {
    dsp_add(ondavi_perform, 6, reinterpret_cast<t_int>(x), reinterpret_cast<t_int>(sp[0]->s_vec),
            reinterpret_cast<t_int>(sp[1]->s_vec), reinterpret_cast<t_int>(sp[2]->s_vec),
            static_cast<t_int>(sp[0]->s_n), reinterpret_cast<t_int>(sp[0]));
}

double ondavi_block_plain(const t_ondavi *x, const t_ondavi_blockconst &c, double a,
                          const t_sample *frequency, const t_sample *width, t_sample *out, int n) {
    const t_wavefunc wave = x->x_wave;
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

void ondavi_perform_with(t_ondavi *x, float sr, const t_sample *frequency, const t_sample *width,
                         t_sample *out, int n, t_ondavi_path path) {
    // Per block: the sample rate may change between blocks, so everything
    // derived from it is recomputed here and nowhere per sample.
    double a = x->x_phase + ONDAVI_WRAPBIAS;
    t_ondavi_blockconst c;
    c.inv = 1.0f / sr;
    const float nyquist = sr * 0.5f - 1.0f;
    x->x_nyquist = nyquist;
    c.limit = x->x_cutoff != 0.0f ? x->x_cutoff : nyquist;
    c.maximum = x->x_maxharmonics;
    if (path == t_ondavi_path::plain)
        a = ondavi_block_plain(x, c, a, frequency, width, out, n);
    else
        a = ondavi_block_fast(x, c, a, frequency, width, out, n,
                              path == t_ondavi_path::avx2 ? t_ondavi_isa::avx2 : t_ondavi_isa::baseline);
    x->x_phase = ondavi_wrap(a);
}

t_int *ondavi_perform(t_int *w) {
    // Chosen once: whether the processor has AVX2 does not change.
    static const t_ondavi_path path =
        ondavi_best_isa() == t_ondavi_isa::avx2 ? t_ondavi_path::avx2 : t_ondavi_path::baseline;
    auto *x = reinterpret_cast<t_ondavi *>(w[1]);
    const auto *signal = reinterpret_cast<const t_signal *>(w[6]);
    ondavi_perform_with(x, signal->s_sr, reinterpret_cast<const t_sample *>(w[2]),
                        reinterpret_cast<const t_sample *>(w[3]), reinterpret_cast<t_sample *>(w[4]),
                        static_cast<int>(w[5]), path);
    return w + 7;
}
