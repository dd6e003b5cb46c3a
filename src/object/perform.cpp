// The signal routine: once per block, frequency and width vectors in, one
// waveform vector out.
#include <bit>
#include <cmath>
#include <cstdint>

#include "ondavi.h"

namespace {

// The phase in [0, 1) that a biased accumulator A stands for.  While A lies
// in [2^20, 2^21) a double's last bit is worth 2^-32, so A's lower 32 bits
// are the phase's fraction in units of 2^-32: putting the bias's own upper
// word back and subtracting the bias leaves exactly that fraction.  This is
// phase - floor(phase) without floor(), and it is defined for every double
// (outside the range, or for inf and NaN, it still lands in [0, 1)).
double wrap(double a) {
    const uint64_t fraction = std::bit_cast<uint64_t>(a) & 0xffffffffu;
    const uint64_t biased = (uint64_t{ONDAVI_WRAPBIAS_HIGH} << 32) | fraction;
    return std::bit_cast<double>(biased) - ONDAVI_WRAPBIAS;
}

// The harmonic count for quotient q = limit / f: q truncated, capped by the
// maximum.  The cap is applied in double, where both values are exact, so a
// huge quotient (a frequency far below 1 Hz) gives the maximum and nothing
// overflows.  A negative or NaN quotient (a negative or NaN limit) gives 0
// rather than reaching a conversion to unsigned that would be undefined.
unsigned int harmonic_count(float q, unsigned int maximum) {
    if (!(q >= 0.0f)) return 0u;
    return static_cast<unsigned int>(std::fmin(std::trunc(static_cast<double>(q)), maximum));
}

}  // namespace

// The six words after the routine: instance, frequency in, width in, out,
// block length, and the frequency inlet's signal, whose sample rate the
// routine reads every block.
void ondavi_dsp(t_ondavi *x, t_signal **sp) {
    dsp_add(ondavi_perform, 6, reinterpret_cast<t_int>(x), reinterpret_cast<t_int>(sp[0]->s_vec),
            reinterpret_cast<t_int>(sp[1]->s_vec), reinterpret_cast<t_int>(sp[2]->s_vec),
            static_cast<t_int>(sp[0]->s_n), reinterpret_cast<t_int>(sp[0]));
}

t_int *ondavi_perform(t_int *w) {
    auto *x = reinterpret_cast<t_ondavi *>(w[1]);
    const t_sample *frequency = reinterpret_cast<const t_sample *>(w[2]);
    const t_sample *width = reinterpret_cast<const t_sample *>(w[3]);
    t_sample *out = reinterpret_cast<t_sample *>(w[4]);
    const t_int n = w[5];
    const t_signal *signal = reinterpret_cast<const t_signal *>(w[6]);

    // Per block: the sample rate may change between blocks, so everything
    // derived from it is recomputed here and nowhere per sample.
    const float sr = signal->s_sr;
    double a = x->x_phase + ONDAVI_WRAPBIAS;
    const float inv = 1.0f / sr;
    const float nyquist = sr * 0.5f - 1.0f;
    x->x_nyquist = nyquist;
    const float limit = x->x_cutoff != 0.0f ? x->x_cutoff : nyquist;
    const unsigned int maximum = x->x_maxharmonics;
    const t_wavefunc wave = x->x_wave;

    for (t_int i = 0; i < n; ++i) {
        // Both inputs are read before the output is written: the host may
        // hand the same buffer for an input and the output.
        const float f = frequency[i];
        const float pw = width[i];
        if (f > 0.0f) {
            // Each sample runs at the phase before its own increment.
            const float phase = static_cast<float>(wrap(a));
            a += static_cast<double>(f * inv);
            out[i] = wave(harmonic_count(limit / f, maximum), phase, pw);
        } else {
            // No frequency (0, negative or NaN): silence, and the next
            // sounding sample starts the cycle afresh at phase 0.
            out[i] = 0.0f;
            a = ONDAVI_WRAPBIAS;
        }
    }
    x->x_phase = wrap(a);
    return w + 7;
}
