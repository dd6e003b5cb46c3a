// The naive shapes: each waveform as the plain function of its phase that
// its Fourier series converges to, written from a few terms whose
// discontinuities are known exactly.  The sync and phase-modulation modes
// render a waveform as this shape plus a band-limited residual at every
// discontinuity.
//
// A shape is base + base_width * width plus up to two terms, each a
// function of u = frac(phase + offset (+ width, for a term that follows the
// width)):
// - a ramp, amplitude * u: it jumps by -amplitude where u wraps to 0, with
//   a slope of `amplitude` per cycle in between;
// - a fold, amplitude * |u - 1/2|: continuous, with corners at u = 0 and
//   u = 1/2 where its slope turns by -2 and +2 times the amplitude.
// For the series' own phase: rsaw is 1 - 2u (it falls, jumping up at phase
// 0), saw 2u - 1, square 2 frac(phase + 1/2) - 2u (high for the first half),
// triangle 1 - 4 |frac(phase + 1/4) - 1/2| (rising through 0 at phase 0),
// sawtriangle their sum saw + triangle, and pulse the difference of two
// falling sawtooths `width` apart, 2u - 2 frac(phase + width) + 2 width - 1
// (high for the last `width` of the cycle, as its series is).
#pragma once

enum class t_ondavi_termkind { none, ramp, fold };

struct t_ondavi_naiveterm {
    t_ondavi_termkind kind = t_ondavi_termkind::none;
    double amplitude = 0.0;
    double offset = 0.0;         // cycles added to the phase
    bool follows_width = false;  // the width is added to the phase as well
};

inline constexpr int ONDAVI_NAIVETERMS = 2;

struct t_ondavi_naive {
    double base = 0.0;
    double base_width = 0.0;
    t_ondavi_naiveterm term[ONDAVI_NAIVETERMS] = {};
};

namespace ondavi_naive {

constexpr t_ondavi_naiveterm ramp(double amplitude, double offset = 0.0, bool follows_width = false)
{
    return {t_ondavi_termkind::ramp, amplitude, offset, follows_width};
}
constexpr t_ondavi_naiveterm fold(double amplitude, double offset)
{
    return {t_ondavi_termkind::fold, amplitude, offset, false};
}

inline constexpr t_ondavi_naive saw{-1.0, 0.0, {ramp(2.0)}};
inline constexpr t_ondavi_naive rsaw{1.0, 0.0, {ramp(-2.0)}};
inline constexpr t_ondavi_naive square{0.0, 0.0, {ramp(2.0, 0.5), ramp(-2.0)}};
inline constexpr t_ondavi_naive triangle{1.0, 0.0, {fold(-4.0, 0.25)}};
inline constexpr t_ondavi_naive sawtriangle{0.0, 0.0, {ramp(2.0), fold(-4.0, 0.25)}};
inline constexpr t_ondavi_naive pulse{-1.0, 2.0, {ramp(2.0), ramp(-2.0, 0.0, true)}};

}  // namespace ondavi_naive
