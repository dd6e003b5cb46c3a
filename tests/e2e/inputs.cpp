/*
 * Builds the test signals from fixed formulas and lists, so the same arguments give the same
 * samples on every run. The width signal starts as a ramp and has its special values written over
 * it.
 */
#include "inputs.h"

#include <cmath>
#include <limits>
#include <utility>

namespace e2e {

std::vector<float> constant(int n, float value) { return std::vector<float>(static_cast<size_t>(n), value); }

std::vector<float> sweep(int n, double from, double to)
{
    std::vector<float> out;
    // The exponent runs from 0 to 1, so both ends are reached: 100 to 400 over 3 samples gives
    // 100, 200, 400. It takes n of at least 2 and a nonzero `from`.
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<float>(from * std::pow(to / from, i / (n - 1.0))));
    return out;
}

std::vector<float> ramp(int n, double from, double to)
{
    std::vector<float> out;
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<float>(from + (to - from) * i / (n - 1.0)));
    return out;
}

std::vector<float> stop_and_go(int n)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // (samples, frequency): lengths chosen so that changes fall inside blocks.
    const std::pair<int, float> stretches[] = {
        {70, 300.0f},   {5, 0.0f},  {40, 300.0f}, {30, -200.0f},  {57, 1000.0f}, {3, nan},  {100, 5000.0f}, {2, inf},
        {61, 12000.0f}, {1, -0.0f}, {50, 1e-6f},  {90, 30000.0f}, {75, 2.5f},    {1, 0.0f}, {200, 7777.7f},
    };
    // One pass lasts 785 samples, so n = 1000 takes two passes, 1570 samples, before the cut.
    std::vector<float> out;
    while (static_cast<int>(out.size()) < n)
        for (const auto &[count, f] : stretches)
            out.insert(out.end(), static_cast<size_t>(count), f);
    out.resize(static_cast<size_t>(n));
    // The block before sample 1024 ends at frequency 0.
    for (int i = 1020; i < 1024 && i < n; ++i)
        out[static_cast<size_t>(i)] = 0.0f;
    return out;
}

std::vector<float> wild_widths(int n)
{
    std::vector<float> out = ramp(n, -3.0, 4.0);
    for (size_t i = 0; i < out.size(); ++i) {
        if (i % 97 == 5)
            out[i] = std::numeric_limits<float>::quiet_NaN();
        // Sample 7 gets minus infinity, 108 plus infinity, 209 minus again. Where both tests
        // match, the infinity replaces the NaN.
        if (i % 101 == 7)
            out[i] = (i / 101) % 2 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    return out;
}

}  // namespace e2e
