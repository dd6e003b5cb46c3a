// Helpers of the block path's tests: the catalogue's evaluators, the block
// paths this processor can run, and bit-for-bit comparison of sample runs.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "object/ondavi.h"
#include "object/perform.h"

namespace fastpath_test {

inline constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
inline constexpr float inf_f = std::numeric_limits<float>::infinity();

struct Evaluator {
    std::string name;
    t_wavefunc wave;
};
inline const std::vector<Evaluator> &evaluators()
{
    static const std::vector<Evaluator> all = [] {
        std::vector<Evaluator> list;
        for (const char *name : {"saw", "rsaw", "square", "triangle", "sawtriangle", "pulse"}) {
            const t_ondavi_wave *w = ondavi_findwave(gensym(name));
            list.push_back({std::string(name) + " exact", w->exact});
            list.push_back({std::string(name) + " approximate", w->approximate});
        }
        return list;
    }();
    return all;
}

inline bool is_exact(t_wavefunc wave)
{
    for (const char *name : {"saw", "rsaw", "square", "triangle", "sawtriangle", "pulse"})
        if (ondavi_findwave(gensym(name))->exact == wave)
            return true;
    return false;
}

// The instruction sets of the block path that run here: the baseline
// always, AVX2 and AVX-512 where the processor has them.
inline std::vector<t_ondavi_isa> isas()
{
    std::vector<t_ondavi_isa> all{t_ondavi_isa::baseline};
    if (ondavi_cpu_has_avx2())
        all.push_back(t_ondavi_isa::avx2);
    if (ondavi_cpu_has_avx512())
        all.push_back(t_ondavi_isa::avx512);
    return all;
}
inline const char *isa_name(t_ondavi_isa isa)
{
    return isa == t_ondavi_isa::avx512 ? "avx512" : isa == t_ondavi_isa::avx2 ? "avx2" : "baseline";
}
inline t_ondavi_path path_of(t_ondavi_isa isa)
{
    return isa == t_ondavi_isa::avx512 ? t_ondavi_path::avx512
           : isa == t_ondavi_isa::avx2 ? t_ondavi_path::avx2
                                       : t_ondavi_path::baseline;
}

// Success when the two runs hold the same bits; otherwise the first sample
// that differs, with both values.
inline ::testing::AssertionResult same_samples(const std::vector<float> &actual, const std::vector<float> &expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "lengths " << actual.size() << " and " << expected.size();
    if (std::memcmp(actual.data(), expected.data(), actual.size() * sizeof(float)) == 0)
        return ::testing::AssertionSuccess();
    for (size_t i = 0; i < actual.size(); ++i)
        if (std::bit_cast<uint32_t>(actual[i]) != std::bit_cast<uint32_t>(expected[i])) {
            char text[160];
            std::snprintf(text, sizeof text, "sample %zu: %.9g (0x%08x) instead of %.9g (0x%08x)", i,
                          static_cast<double>(actual[i]), std::bit_cast<uint32_t>(actual[i]),
                          static_cast<double>(expected[i]), std::bit_cast<uint32_t>(expected[i]));
            return ::testing::AssertionFailure() << text;
        }
    return ::testing::AssertionSuccess();
}

// Phases that reach the table reads: across and outside one cycle, on both
// sides of the split's range, tiny, huge and not finite.
inline std::vector<float> awkward_phases()
{
    std::vector<float> p = {0.0f,
                            -0.0f,
                            1.0f,
                            0.5f,
                            0.25f,
                            0.75f,
                            0.1f,
                            1.0f - 0x1p-25f,
                            1.0f - 0x1p-24f,
                            0x1p-45f,
                            -0x1p-45f,
                            0x1p-33f,
                            0x1p-20f,
                            -1.0f / 2048,
                            1.0f / 2048,
                            0.99999994f,
                            -0.25f,
                            -0.75f,
                            -1.0f,
                            1.5f,
                            2.75f,
                            255.99998f,
                            256.0f,
                            -256.0f,
                            300.25f,
                            -300.3f,
                            1e6f,
                            -1e7f,
                            16777217.0f,
                            3e38f,
                            -3e38f,
                            nan_f,
                            inf_f,
                            -inf_f,
                            1e-40f};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> cycle(0.0f, 1.0f), wide(-3.0f, 3.0f);
    while (p.size() < 64)
        p.push_back(p.size() % 2 ? cycle(random) : wide(random));
    return p;
}

// Widths for the pulse: inside and outside [0, 1], and not finite.
inline std::vector<float> awkward_widths()
{
    std::vector<float> w = {0.0f, 1.0f, 0.5f, 0.3f, 1.25f, -0.25f, -1.0f, 2.0f, 1e6f, nan_f, inf_f, -inf_f};
    std::mt19937 random(11);
    std::uniform_real_distribution<float> wide(-2.0f, 3.0f);
    while (w.size() < 64)
        w.push_back(wide(random));
    return w;
}

}  // namespace fastpath_test
