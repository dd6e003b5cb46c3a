// For scale within a benchmark run: the loop of Pd's own [osc~] (a 512-point
// cosine table, linear interpolation, the double phase accumulator with the
// same bias trick), written out here.  scripts/bench-pd.sh measures the
// real [osc~] in Pd; this stand-in only puts the benchmarks' figures side by
// side.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace osc_loop {

inline constexpr int size = 512;

// The cosine table, built once.
inline const float *table()
{
    static const auto *built = [] {
        static float t[size + 1];
        for (int i = 0; i <= size; ++i)
            t[i] = static_cast<float>(std::cos(6.283185307179586 * i / size));
        return t;
    }();
    return built;
}

// One block of n samples from frequencies `in` at the given sample rate,
// from `phase` (left at the next block's).
inline void block(double &phase, const float *in, float *out, int n, float rate)
{
    const float *t = table();
    const float conv = static_cast<float>(size) / rate;
    constexpr double unit = 1572864.0;
    const uint32_t normal = static_cast<uint32_t>(std::bit_cast<uint64_t>(unit) >> 32);
    double d = phase + unit;
    for (int i = 0; i < n; ++i) {
        const uint64_t bits = std::bit_cast<uint64_t>(d);
        d += static_cast<double>(in[i] * conv);
        const float *at = t + ((bits >> 32) & (size - 1));
        const double frac = std::bit_cast<double>((uint64_t{normal} << 32) | (bits & 0xffffffffu)) - unit;
        out[i] = at[0] + static_cast<float>(frac) * (at[1] - at[0]);
    }
    const double whole = unit * size;
    const uint64_t wrapped = (std::bit_cast<uint64_t>(d + (whole - unit)) & 0xffffffffu) |
                             (std::bit_cast<uint64_t>(whole) & 0xffffffff00000000u);
    phase = std::bit_cast<double>(wrapped) - whole;
}

}  // namespace osc_loop
