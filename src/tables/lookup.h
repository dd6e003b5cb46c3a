// The phase split and the four-point table read that every table access of
// ondavi~ goes through (the evaluators' wavetables and the sine table alike).
//
// They are inline because they sit in the evaluators' per-sample path; the
// chief header includes this file, so every caller sees the definitions.
#pragma once

#include "ondavi.h"

#include <bit>
#include <cmath>
#include <cstdint>

// ---------------------------------------------------------------- bias split

// v split by ONDAVI_WRAPBIAS: the low 11 bits of floor(v') and v' - floor(v'),
// v' being v on the 2^-32 grid.  Valid for -2^19 <= v < 2^19.
struct t_ondavi_biassplit {
    unsigned int index;  // floor(v') mod 2048
    double fraction;     // v' - floor(v'), exactly, in [0, 1)
};

inline t_ondavi_biassplit ondavi_biassplit(double v)
{
    // The sum lies in [2^20, 2^21), where the last bit of a double is worth
    // 2^-32: the upper word holds the integer part (offset by the bias, a
    // multiple of 2048), the lower word the fraction.
    const uint64_t bits = std::bit_cast<uint64_t>(v + ONDAVI_WRAPBIAS);
    const auto upper = static_cast<uint32_t>(bits >> 32);
    // With the bias's own upper word in place the number is bias + fraction,
    // so one exact subtraction leaves the fraction.
    const uint64_t wrapped = (uint64_t{ONDAVI_WRAPBIAS_HIGH} << 32) | (bits & 0xffffffffu);
    return {upper & (ONDAVI_TABSIZE - 1), std::bit_cast<double>(wrapped) - ONDAVI_WRAPBIAS};
}

// ---------------------------------------------------------------- phase split

inline t_ondavi_split ondavi_phasesplit(float phase)
{
    // The bias split only covers [-2^19, 2^19), one table position per 2^-11
    // cycle: beyond it, first take whole periods of 2048 positions off.
    constexpr float range = 524288.0f;  // 2^19
    float s = phase * static_cast<float>(ONDAVI_TABSIZE);  // exact: a power of two
    if (!std::isfinite(s))
        return {0, 0.0f};  // NaN or infinite phase: read point 1, never outside
    if (!(s >= -range && s < range))
        // fmod is exact, and the split is periodic in 2048, so the sign of the
        // remainder does not matter.
        s = std::fmod(s, static_cast<float>(ONDAVI_TABSIZE));
    const t_ondavi_biassplit split = ondavi_biassplit(static_cast<double>(s));
    return {split.index, static_cast<float>(split.fraction)};
}

// ---------------------------------------------------------------- interpolation

// Four-point (cubic Lagrange) interpolation between points index + 1 and
// index + 2, in a fixed mix of single and double precision steps.
inline float ondavi_interp4(const float *table, unsigned int index, float fraction)
{
    // The single-precision constant 0.1666667 (1/6), widened.
    constexpr double sixth = static_cast<double>(0.1666667f);
    const float *p = table + index;
    const float y0 = p[0], y1 = p[1], y2 = p[2], y3 = p[3];
    const float e = y2 - y1;
    const float g = (y3 - y0) - 3.0f * e;
    const float h = (y3 + 2.0f * y0) - 3.0f * y1;
    const float x = fraction * g + h;
    const double f = fraction;
    const double y = static_cast<double>(e) - ((1.0 - f) * static_cast<double>(x)) * sixth;
    return static_cast<float>(static_cast<double>(y1) + f * y);
}

inline float ondavi_lookup4(const float *table, float phase)
{
    const t_ondavi_split split = ondavi_phasesplit(phase);
    return ondavi_interp4(table, split.index, split.fraction);
}
