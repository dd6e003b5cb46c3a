// The signal routines: once per block, frequency and width vectors in,
// waveform vectors out, for one channel or for a block of voices.
//
// The routines do the per-block steps and hand the samples to the block path,
// which computes them a stretch at a time; its plain path, one sample at a
// time, is the reference it is held to.  Which routine runs is decided at
// DSP set-up, by the voices' set-up.
#include "object/perform.h"

void ondavi_setwave(t_ondavi *x, t_wavefunc wave)
{
    // Once per change, not per block: the catalogue is searched here.
    const t_ondavi_waveentry entry = ondavi_waveentry(wave);
    x->x_wave = wave;
    x->x_form = {wave, entry.index, entry.approximate};
}

t_ondavi_blockstate ondavi_blockstate_of(const t_ondavi *x)
{
    // A record whose x_wave was written without ondavi_setwave (a host that
    // fills the record itself) has its entry found here.
    t_ondavi_blockwave form = x->x_form;
    if (form.wave != x->x_wave) {
        const t_ondavi_waveentry entry = ondavi_waveentry(x->x_wave);
        form = {x->x_wave, entry.index, entry.approximate};
    }
    // x_wave is the evaluator on the banks whatever the tables; an instance
    // that reads the fine set runs its twin there.
    form.fine = x->x_flags.fine && form.entry >= 0 ? ondavi_selectfine(&ondavi_catalogue[form.entry], form.approximate)
                                                   : nullptr;
    return {x->x_phase, x->x_cutoff, x->x_maxharmonics, form, 0.0f};
}

// ---------------------------------------------------------------- one channel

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
    // Chosen once: what the processor runs does not change.
    static const t_ondavi_path path = ondavi_best_path();
    auto *x = reinterpret_cast<t_ondavi *>(w[1]);
    const auto *signal = reinterpret_cast<const t_signal *>(w[6]);
    run_block(x, ondavi::single(signal->s_sr), reinterpret_cast<const t_sample *>(w[2]),
              reinterpret_cast<const t_sample *>(w[3]), reinterpret_cast<t_sample *>(w[4]), static_cast<int>(w[5]),
              path);
    return w + 7;
}

// ---------------------------------------------------------------- voices

void ondavi_perform_voices_with(t_ondavi *x, float sr, const float *frequency, const float *width, int width_stride,
                                float *out, int n, t_ondavi_isa isa)
{
    t_ondavi_blockstate s = ondavi_blockstate_of(x);
    t_ondavi_voiceblock b;
    b.c = ondavi_block_constants(s, sr);
    x->x_nyquist = s.nyquist;
    b.wave = s.wave;
    b.voices = x->x_voices;
    b.n = n;
    b.frequency = frequency;
    b.frequency_stride = n;
    b.width = width;
    b.width_stride = width_stride;
    b.out = out;
    b.out_stride = n;
    b.phase = x->x_voicephase;
    b.scratch = &x->x_voicework;
    // Voice 0's phase is x_phase, which "ft1" and the single-channel
    // routine read and write.
    b.phase0 = &x->x_phase;
    ondavi_voices_block(b, isa);
}

namespace {

// Pd: the host's vectors are the kernel's.
[[maybe_unused]] void run_voices(t_ondavi *x, float sr, const float *frequency, const float *width, int width_stride,
                                 float *out, int n, t_ondavi_isa isa)
{
    ondavi_perform_voices_with(x, sr, frequency, width, width_stride, out, n, isa);
}

// Pd64: through the scratch (every voice's frequency, the width's channels,
// every voice's output, each channels of n end to end); the output is
// written only after the whole block is computed.
[[maybe_unused]] void run_voices(t_ondavi *x, float sr, const double *frequency, const double *width, int width_stride,
                                 double *out, int n, t_ondavi_isa isa)
{
    const size_t all = static_cast<size_t>(x->x_voices) * static_cast<size_t>(n);
    const size_t widths = width_stride == 0 ? static_cast<size_t>(n) : all;
    float *f = x->x_hostsamples;
    float *pw = f + all;
    float *o = pw + widths;
    ondavi::round_samples(frequency, f, all);
    ondavi::round_samples(width, pw, widths);
    ondavi_perform_voices_with(x, sr, f, pw, width_stride, o, n, isa);
    ondavi::widen_samples(o, out, all);
}

}  // namespace

t_int *ondavi_perform_voices(t_int *w)
{
    static const t_ondavi_isa isa = ondavi_best_isa();
    auto *x = reinterpret_cast<t_ondavi *>(w[1]);
    const auto *signal = reinterpret_cast<const t_signal *>(w[6]);
    run_voices(x, ondavi::single(signal->s_sr), reinterpret_cast<const t_sample *>(w[2]),
               reinterpret_cast<const t_sample *>(w[3]), static_cast<int>(w[7]), reinterpret_cast<t_sample *>(w[4]),
               static_cast<int>(w[5]), isa);
    return w + 8;
}
