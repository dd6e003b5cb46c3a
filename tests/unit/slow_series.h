// The waveforms' series summed the slow way, with std::sin in double
// precision: the independent yardstick for the evaluators.
#pragma once

#include <cmath>
#include <vector>

namespace ondavi_test {

enum Series { Falling, Rising, Square, Triangle, SawTriangle };

// The series cut off after harmonic n (the odd series: its odd harmonics up
// to n).
inline double slow_sum(Series series, unsigned n, double phase)
{
    constexpr double pi = 3.141592653589793;
    double saw = 0, odd_saw = 0, triangle = 0;
    for (unsigned k = 1; k <= n; ++k) {
        const double s = std::sin(2 * pi * k * phase);
        saw += s / k;
        if (k % 2 == 1) {
            odd_saw += s / k;
            triangle += (k % 4 == 3 ? -s : s) / (static_cast<double>(k) * k);
        }
    }
    switch (series) {
    case Falling:
        return 2 / pi * saw;
    case Rising:
        return -2 / pi * saw;
    case Square:
        return 4 / pi * odd_saw;
    case Triangle:
        return 8 / (pi * pi) * triangle;
    default:
        return 8 / (pi * pi) * triangle - 2 / pi * saw;
    }
}

// The largest size of harmonic k's term in the series (0 when the series
// lacks it), to tell whether a tolerance can resolve that harmonic.
inline double term_size(Series series, unsigned k)
{
    constexpr double pi = 3.141592653589793;
    const bool odd = k % 2 == 1;
    switch (series) {
    case Falling:
    case Rising:
        return 2 / (pi * k);
    case Square:
        return odd ? 4 / (pi * k) : 0;
    case Triangle:
        return odd ? 8 / (pi * pi * k * k) : 0;
    default:
        return 2 / (pi * k) - (odd ? 8 / (pi * pi * k * k) : 0);
    }
}

// Table points, where a wavetable read has no interpolation error and every
// k * phase is a point of the sine table too.
inline std::vector<float> grid_phases()
{
    std::vector<float> phases;
    for (unsigned j = 3; j < 2048; j += 97)
        phases.push_back(static_cast<float>(j) / 2048);
    return phases;
}

// Phases between the table points.
inline std::vector<float> off_grid_phases()
{
    std::vector<float> phases;
    for (int i = 1; i < 40; ++i)
        phases.push_back(static_cast<float>(i) / 40.0f + 0.0001234f);
    return phases;
}

}  // namespace ondavi_test
