// Every argument the table build passes to the math library's sin and sinf,
// enumerated with the build's own arithmetic: for the banks, sin of
// 6.283185307179586 times the single-precision product k*phase, harmonics
// k = 1 .. 1104 and phases (j - 1)/2048, j = 0 .. 2050; for the sine table,
// sinf of the single-precision sums of 2*pi/2048.  Shared by the test of
// src/numeric/libsine.cpp and the tool that records glibc's results.
#pragma once

#include "digest.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

inline constexpr unsigned ondavi_buildargs_harmonics = 1104;
inline constexpr unsigned ondavi_buildargs_points = 2051;

// The distinct double arguments, in increasing order.
inline std::vector<double> ondavi_buildargs_sin()
{
    constexpr double twopi = 6.283185307179586;
    std::vector<double> args;
    args.reserve(size_t{ondavi_buildargs_harmonics} * ondavi_buildargs_points);
    for (unsigned k = 1; k <= ondavi_buildargs_harmonics; ++k) {
        const float kf = static_cast<float>(k);
        float phase = -1.0f / 2048.0f;
        for (unsigned j = 0; j < ondavi_buildargs_points; ++j) {
            const float x = kf * phase;
            args.push_back(static_cast<double>(x) * twopi);
            phase = phase + 1.0f / 2048.0f;
        }
    }
    std::sort(args.begin(), args.end());
    args.erase(std::unique(args.begin(), args.end(),
                           [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }),
               args.end());
    return args;
}

// The 2051 angles of the sine table, in the build's order.
inline std::vector<float> ondavi_buildargs_sinf()
{
    constexpr float step = static_cast<float>(6.283185307179586 / 2048);
    std::vector<float> args;
    float angle = -step;
    for (unsigned j = 0; j < ondavi_buildargs_points; ++j) {
        args.push_back(angle);
        angle = angle + step;
    }
    return args;
}

// The digest over the bits of a sequence of results.
inline uint64_t ondavi_buildargs_digest(const void *data, size_t bytes) { return ondavi_test_digest(data, bytes); }
