// The sync and phase-modulation modes in the real Pd, bit for bit against
// the same code run through the host double: masters that wrap between
// samples, never, at every sample, or arrive as NaN; phase offsets moving
// smoothly and jumping; moving widths; frequencies crossing 0; and the
// messages, at several sample rates and block sizes.
#include "compare.h"
#include "inputs.h"
#include "pd_rig.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace e2e {
namespace {

constexpr int kLength = 4096;

// A master phase of `period` samples, as [phasor~] gives it, wrapping
// `shift` samples before sample 0.
std::vector<float> master(double period, double shift)
{
    std::vector<float> v(kLength);
    for (int i = 0; i < kLength; ++i)
        v[static_cast<size_t>(i)] = static_cast<float>(std::fmod((i + shift) / period, 1.0));
    return v;
}

std::vector<float> sine(double period, double depth)
{
    std::vector<float> v(kLength);
    for (int i = 0; i < kLength; ++i)
        v[static_cast<size_t>(i)] = static_cast<float>(depth * std::sin(2.0 * std::numbers::pi * i / period));
    return v;
}

// A master that wraps at every sample, now and then NaN or infinite.
std::vector<float> wild_master()
{
    std::vector<float> v(kLength);
    for (int i = 0; i < kLength; ++i)
        v[static_cast<size_t>(i)] = i % 5 == 3   ? std::numeric_limits<float>::quiet_NaN()
                                    : i % 7 == 2 ? std::numeric_limits<float>::infinity()
                                                 : static_cast<float>(i % 2) * 0.9f;
    return v;
}

enum Input { k220, kThroughZero, kMaster100, kMaster37, kWildMaster, kSine, kJumps, kWidthSine };

Scenario residual_scenario(int sample_rate, int block)
{
    Scenario s{kLength, block, sample_rate, {}, {}, {}};
    s.inputs = {
        constant(kLength, 220.0f), ramp(kLength, 600.0, -600.0), master(100.37, 0.25), master(37.3, 0.0), wild_master(),
        sine(400.0, 0.25),         ramp(kLength, 0.0, 40.0),     sine(900.0, 0.45)};
    for (float &w : s.inputs[kWidthSine])
        w += 0.5f;
    const char *const waves[] = {"saw", "rsaw", "square", "triangle", "sawtriangle", "pulse"};
    for (const char *wave : waves) {
        const std::string w = wave;
        s.voices.push_back({"-sync " + w, k220, kWidthSine, true, kMaster100, -1});
        s.voices.push_back({"-pm " + w, kThroughZero, kWidthSine, true, -1, kSine});
        s.voices.push_back({"-sync -pm " + w, k220, kWidthSine, true, kMaster37, kJumps});
    }
    s.voices.push_back({"-sync saw 330", -1, -1, true, kWildMaster, -1});  // the frequency from the argument
    s.voices.push_back({"-pm square", kThroughZero, -1, true, -1, -1});    // nothing on the offset inlet
    // Messages: the phase, a new waveform, and settings that change nothing here.
    // (At multiples of every block size below.)
    s.events = {{768, 0, ft1(0.25f)}, {1280, 1, type("triangle")},  {2048, 2, cutoff(3000.0f)},
                {2048, 2, max(5.0f)}, {2560, 2, approximate(1.0f)}, {3328, 18, ft1(-2.75f)}};
    return s;
}

class Residuals : public testing::TestWithParam<Setting> {};

TEST_P(Residuals, MatchTheReferenceBitForBit)
{
    const Scenario s = residual_scenario(GetParam().sample_rate, GetParam().block);
    pdrig::WorkDir dir;
    const Result pd = run_in_pd(s, dir);
    const Result reference = run_reference(s);
    expect_same_run(s, pd, reference);
    const std::vector<std::string> expected{kBanner, kCreatingTables};
    EXPECT_EQ(pd.console, expected);
    // Not silence by mistake: the first saw, slower than its master, rises
    // from -1 for part of its cycle before each reset.
    ASSERT_FALSE(pd.outputs.empty());
    const auto [lo, hi] = std::minmax_element(pd.outputs[0].begin() + 64, pd.outputs[0].end());
    EXPECT_LT(*lo, -0.9f);
    EXPECT_GT(*hi, *lo + 0.4f);
}

INSTANTIATE_TEST_SUITE_P(Settings, Residuals,
                         testing::Values(Setting{44100, 64}, Setting{48000, 64}, Setting{44100, 16},
                                         Setting{96000, 256}),
                         setting_name);

}  // namespace
}  // namespace e2e
