// The signal routine: once per block, frequency and width vectors in, one
// waveform vector out.
//
// The routine itself does the per-block steps and hands the samples to the
// block path (block/block.h), which computes them a block at a time; its
// plain path, one sample at a time, is the reference it is held to.
#include "object/perform.h"
#include "object/multichannel.h"

// In a host with multichannel signals the voices' set-up decides (it runs
// this routine for one channel); elsewhere the one channel is all there is.
void ondavi_dsp(t_ondavi *x, t_signal **sp)
{
    if (ondavi_multichannel())
        ondavi_dsp_voices(x, sp);
    else
        ondavi_dsp_single(x, sp);
}

// The six words after the routine: instance, frequency in, width in, out,
// block length, and the frequency inlet's signal, whose sample rate the
// routine reads every block.
// In Pd64 the routine converts through 3 n floats of scratch: frequency,
// width, output.
void ondavi_dsp_single(t_ondavi *x, t_signal **sp)
{
    const int n = sp[0]->s_n;
    if (!ondavi_fit_hostsamples(x, 3 * static_cast<size_t>(n))) {
        pd_error(x, "ondavi~: no memory for a block of %d samples", n);
        dsp_add_zero(sp[2]->s_vec, n);
        return;
    }
    dsp_add(ondavi_perform, 6, reinterpret_cast<t_int>(x), reinterpret_cast<t_int>(sp[0]->s_vec),
            reinterpret_cast<t_int>(sp[1]->s_vec), reinterpret_cast<t_int>(sp[2]->s_vec),
            static_cast<t_int>(sp[0]->s_n), reinterpret_cast<t_int>(sp[0]));
}

t_ondavi_blockstate ondavi_blockstate_of(const t_ondavi *x)
{
    // x_wave is the evaluator on the banks whatever the tables; an instance
    // that reads the fine set runs its twin there.
    const t_ondavi_waveentry entry = ondavi_waveentry(x->x_wave);
    const t_finewavefunc fine = x->x_flags.fine && entry.index >= 0
                                    ? ondavi_selectfine(&ondavi_catalogue[entry.index], entry.approximate)
                                    : nullptr;
    return {x->x_phase, x->x_cutoff, x->x_maxharmonics, {x->x_wave, entry.index, entry.approximate, fine}, 0.0f};
}

void ondavi_perform_with(t_ondavi *x, float sr, const float *frequency, const float *width, float *out, int n,
                         t_ondavi_path path)
{
    t_ondavi_blockstate s = ondavi_blockstate_of(x);
    ondavi_block_perform(s, sr, frequency, width, out, n, path);
    x->x_nyquist = s.nyquist;
    x->x_phase = s.phase;
}

namespace {

// Pd: the host's vectors are the block path's.
[[maybe_unused]] void run_block(t_ondavi *x, float sr, const float *frequency, const float *width, float *out, int n,
                                t_ondavi_path path)
{
    ondavi_perform_with(x, sr, frequency, width, out, n, path);
}

// Pd64: through the scratch of 3 n floats (frequency, width, output); the
// output is written only after the whole block is computed.
[[maybe_unused]] void run_block(t_ondavi *x, float sr, const double *frequency, const double *width, double *out, int n,
                                t_ondavi_path path)
{
    const auto count = static_cast<size_t>(n);
    float *f = x->x_hostsamples;
    float *pw = f + count;
    float *o = pw + count;
    ondavi::round_samples(frequency, f, count);
    ondavi::round_samples(width, pw, count);
    ondavi_perform_with(x, sr, f, pw, o, n, path);
    ondavi::widen_samples(o, out, count);
}

}  // namespace

t_int *ondavi_perform(t_int *w)
{
    // Chosen once: whether the processor has AVX2 does not change.
    static const t_ondavi_path path = ondavi_best_path();
    auto *x = reinterpret_cast<t_ondavi *>(w[1]);
    const auto *signal = reinterpret_cast<const t_signal *>(w[6]);
    run_block(x, ondavi::single(signal->s_sr), reinterpret_cast<const t_sample *>(w[2]),
              reinterpret_cast<const t_sample *>(w[3]), reinterpret_cast<t_sample *>(w[4]), static_cast<int>(w[5]),
              path);
    return w + 7;
}
