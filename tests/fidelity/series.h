// The ideal harmonic amplitudes of every waveform the object offers, and a
// synthesiser of their band-limited sums in double precision.  The meter's
// own tests synthesise from these; the host tests compare recorded harmonics
// against them.
#pragma once

#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

namespace fidelity {

// Coefficient of sin(2 pi k phase) in the waveform's Fourier series, scaled
// so that the ideal waveform spans -1..+1.  `width` matters for "pulse" only.
// "phasor" is Pd's [phasor~], a rising ramp from 0 to 1.
inline double series_coefficient(std::string_view wave, unsigned k, double width = 0.5)
{
    const double pi = std::numbers::pi;
    const double kk = static_cast<double>(k);
    const bool odd = k % 2 == 1;
    // Triangle terms alternate in sign: + for k = 1, 5, 9, ..., - for 3, 7, ...
    const double tri = odd ? (k % 4 == 3 ? -1.0 : 1.0) / (kk * kk) : 0.0;
    if (wave == "rsaw")
        return 2 / (pi * kk);
    if (wave == "saw")
        return -2 / (pi * kk);
    if (wave == "phasor")
        return -1 / (pi * kk);
    if (wave == "square")
        return odd ? 4 / (pi * kk) : 0.0;
    if (wave == "triangle")
        return 8 / (pi * pi) * tri;
    if (wave == "sawtriangle")
        return 2 / pi * (4 / pi * tri - 1 / kk);
    if (wave == "pulse")
        return 4 * std::sin(pi * kk * width) / (pi * kk);  // up to a phase shift
    return 0;
}

inline double series_amplitude(std::string_view wave, unsigned k, double width = 0.5)
{
    return std::abs(series_coefficient(wave, k, width));
}

// Harmonics 1..n of `wave` at `hz`, `length` samples at `sample_rate`, in
// double precision.  The phase of each harmonic is reduced to one cycle
// before the sine, so the sum is accurate far below the meter's floor.
inline std::vector<double> synthesise(std::string_view wave, double hz, unsigned n, double sample_rate,
                                      std::size_t length)
{
    std::vector<double> x(length, 0.0);
    for (unsigned k = 1; k <= n; ++k) {
        const double c = series_coefficient(wave, k);
        if (c == 0)
            continue;
        const double step = k * hz / sample_rate;
        for (std::size_t i = 0; i < length; ++i) {
            const double cycles = step * static_cast<double>(i);
            x[i] += c * std::sin(2 * std::numbers::pi * (cycles - std::floor(cycles)));
        }
    }
    return x;
}

}  // namespace fidelity
