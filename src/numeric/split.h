// The phase split that every table access of ondavi~ goes through (the
// evaluators' wavetables and the sine table alike): a phase in cycles becomes
// a table index 0..2047 and a fraction.
//
// Inline because it sits in the evaluators' per-sample path.  The scalar
// split below is the reference; the block forms split whole vectors of
// phases with ondavi_split_positive, which gives the same index and fraction
// wherever 2048 phase lies in [0, 2^31), and take this one lane by lane
// elsewhere.
#pragma once

#include "numeric/constants.h"
#include "numeric/lanes.h"

#include <bit>
#include <cmath>
#include <cstdint>

// A phase split into a table index (0..2047) and a fraction (0..1 inclusive).
struct t_ondavi_split {
    unsigned int index;
    float fraction;
};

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
    constexpr float range = ONDAVI_SPLITRANGE;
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
