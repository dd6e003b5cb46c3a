// Control messages in the real Pd, sent at chosen block boundaries: from
// the block they arrive before, the audio must equal, bit for bit, the
// reference's with the same message applied before that block; and the
// console lines they post must be exactly the object's texts.
#include "compare.h"
#include "inputs.h"
#include "pd_rig.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <utility>

namespace e2e {
namespace {

constexpr int kLength = 2048;
enum Input { k440, k100, k10, kSweep, kWidthRamp };

struct Script {
    Voice voice;
    std::vector<std::pair<int, Message>> events;  // (sample, message)
};

Scenario message_scenario(int sample_rate, int block)
{
    Scenario s{kLength, block, sample_rate, {}, {}, {}};
    s.inputs = {constant(kLength, 440.0f), constant(kLength, 100.0f), constant(kLength, 10.0f),
                sweep(kLength, 20.0, 4000.0), ramp(kLength, -0.5, 1.5)};
    const std::vector<Script> scripts = {
        // The phase inlet: each value sets the phase of the next block's
        // first sample, wrapped into [0, 1); "ft1" to the left inlet does the same.
        {{"saw", k440, -1},
         {{256, ft1(0.25f)},
          {512, ft1(1.25f)},
          {768, ft1(-0.75f)},
          {1024, ft1(2.75f)},
          {1280, ft1(-0.25f)},
          {1536, ft1(0.5f, 0)}}},
        // An unknown type keeps the sound; "approximate" then changes only
        // the flag, until a listed type picks the approximate evaluator.
        {{"saw", k440, -1},
         {{256, type("square")},
          {512, type("bogus")},
          {768, approximate(1)},
          {1024, type("triangle")},
          {1280, approximate(0)},
          {1536, type("sawtriangle")}}},
        // Any nonzero flag turns approximation on; a repeated flag changes nothing.
        {{"pulse", kSweep, kWidthRamp},
         {{256, approximate(0.5f)}, {512, approximate(1)}, {768, approximate(0)}, {1024, type("rsaw")}}},
        // Before the first block any cutoff of 1 or more is taken; after it,
        // one above the Nyquist limit is refused and one below 1 stores the
        // limit less 1 Hz.
        {{"saw", k100, -1},
         {{0, cutoff(30000)},
          {256, cutoff(5000)},
          {512, cutoff(22050)},
          {768, cutoff(0)},
          {1024, cutoff(22049)},
          {1280, cutoff(25000)},
          {1536, cutoff(0.5f)}}},
        // A cutoff below 1 before the first block stores -1: no harmonics.
        {{"square", k100, -1}, {{0, cutoff(0)}, {512, cutoff(2000)}}},
        // At 10 Hz the limit allows more than 1104 harmonics, so each
        // maximum is heard.
        {{"triangle", k10, -1},
         {{256, max(20)},
          {512, max(0)},
          {768, max(1105)},
          {1024, max(50.7f)},
          {1280, max(3e9f)},
          {1536, max(1104)},
          {1792, max(-3)}}},
        // A float on the unconnected left inlet is the frequency.
        {{"saw 220", -1, -1},
         {{512, frequency(660)}, {1024, frequency(0)}, {1280, frequency(-5)}, {1536, frequency(330)}}},
        {{"sawtriangle", -1, -1}, {{256, frequency(110)}}},
    };
    for (const auto &script : scripts) {
        const int voice = static_cast<int>(s.voices.size());
        s.voices.push_back(script.voice);
        for (const auto &[sample, message] : script.events)
            s.events.push_back({sample, voice, message});
    }
    return s;
}

// The lines the scenario posts, in time order, at each rate.
std::vector<std::string> expected_console(int sample_rate)
{
    std::vector<std::string> lines{kBanner, kCreatingTables, "error: ondavi~: Uknown type bogus, leaving as is"};
    if (sample_rate == 44100)
        lines.push_back("error: ondavi~: 22050.000000 is greater than the nyquist limit 22049.000000, ignoring");
    lines.push_back("ondavi~: maximum number of harmonics 1105 might be too high. you are warned");
    lines.push_back(sample_rate == 44100
                        ? "error: ondavi~: 25000.000000 is greater than the nyquist limit 22049.000000, ignoring"
                        : "error: ondavi~: 25000.000000 is greater than the nyquist limit 23999.000000, ignoring");
    return lines;
}

class Messages : public testing::TestWithParam<Setting> {};

TEST_P(Messages, ChangeTheAudioFromTheNextBlockOn)
{
    const Scenario s = message_scenario(GetParam().sample_rate, GetParam().block);
    pdrig::WorkDir dir;
    const Result pd = run_in_pd(s, dir);
    expect_same_run(s, pd, run_reference(s));
    EXPECT_EQ(pd.console, expected_console(s.sample_rate));
}

INSTANTIATE_TEST_SUITE_P(Settings, Messages,
                         testing::Values(Setting{44100, 64}, Setting{48000, 128}, Setting{44100, 32}), setting_name);

}  // namespace
}  // namespace e2e
