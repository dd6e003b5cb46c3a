// Audio of ondavi~ in the real Pd, bit for bit against the same code run
// through the host double: every waveform, exact and approximate, at
// constant, swept and stopping frequencies, with pulse widths outside
// [0, 1], and the creation arguments that shape the signal.
#include "compare.h"
#include "inputs.h"
#include "pd_rig.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace e2e {
namespace {

constexpr int kLength = 4096;
enum Input { k440, kSweep, kStopAndGo, kWidth03, kWidthRamp, k100, kWildWidths };

const char *const kWaves[] = {"saw", "rsaw", "square", "triangle", "sawtriangle", "pulse"};

Scenario signal_scenario(int sample_rate, int block)
{
    Scenario s{kLength, block, sample_rate, {}, {}, {}};
    s.inputs = {constant(kLength, 440.0f), sweep(kLength, 1.0, 30000.0), stop_and_go(kLength), constant(kLength, 0.3f),
                ramp(kLength, -1.5, 2.5),  constant(kLength, 100.0f),    wild_widths(kLength)};
    for (const char *wave : kWaves)
        for (const char *flag : {"0", "1"}) {
            const std::string args = std::string(wave) + " 0 1104 0 " + flag;
            s.voices.push_back({args, k440, kWidthRamp});
            s.voices.push_back({args, kSweep, kWidthRamp});
            s.voices.push_back({args, kStopAndGo, kWidth03});
        }
    // Creation arguments: (arguments, frequency input, width input).
    const Voice by_arguments[] = {
        {"saw 440", -1, -1},                   // the initial frequency on an unconnected inlet
        {"square 100 20", -1, -1},             // maximum 20 harmonics
        {"pulse 0 40", k100, kWidthRamp},      // maximum 40, pulse width sweeping past 0 and 1
        {"triangle 0 1104 5000", kSweep, -1},  // cutoff 5000 Hz
        {"saw 0 1104 30000", kSweep, -1},      // a cutoff above the Nyquist limit, kept
        {"saw 0 1104 -300", kSweep, -1},       // a negative cutoff, kept
        {"sawtriangle 0 -5", kSweep, -1},      // maximum 0 or less: the default
        {"saw 0 0.5", kSweep, -1},             // maximum 0.5 truncates to 0
        {"rsaw 0 2000", kSweep, -1},           // a maximum beyond the banks
        {"pulse 0 1104 0 1", kSweep, kWidthRamp},
        {"pulse", k440, kWildWidths},  // widths far outside [0, 1], NaN, infinite
        {"pulse 0 1104 0 1", k440, kWildWidths},
        {"triangle 0 1104 0 0.5", kSweep, -1},  // 0.5 truncates to 0: exact
        {"triangle 0 1104 0 -1", kSweep, -1},   // -1: approximate
        {"bogus 0 1104 0 1", kSweep, -1},       // unknown: the exact saw
        {"square 0 1104 0 0 ignored 7", kStopAndGo, -1},
    };
    s.voices.insert(s.voices.end(), std::begin(by_arguments), std::end(by_arguments));
    return s;
}

class Signals : public testing::TestWithParam<Setting> {};

TEST_P(Signals, MatchTheReferenceBitForBit)
{
    const Scenario s = signal_scenario(GetParam().sample_rate, GetParam().block);
    pdrig::WorkDir dir;
    const Result pd = run_in_pd(s, dir);
    const Result reference = run_reference(s);
    expect_same_run(s, pd, reference);

    const std::vector<std::string> expected{kBanner, kCreatingTables, "error: ondavi~: Uknown type bogus, using saw"};
    EXPECT_EQ(pd.console, expected);

    // Not silence by mistake: the exact saw at 440 Hz spans about -1 to 1.
    ASSERT_FALSE(pd.outputs.empty());
    const auto [lo, hi] = std::minmax_element(pd.outputs[0].begin(), pd.outputs[0].end());
    EXPECT_NEAR(*lo, -1.09, 0.1);
    EXPECT_NEAR(*hi, 1.09, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Settings, Signals,
                         testing::Values(Setting{44100, 64}, Setting{48000, 64}, Setting{44100, 128},
                                         Setting{48000, 32}),
                         setting_name);

}  // namespace
}  // namespace e2e
