// The rig itself, checked with Pd's own objects: what goes in through a WAV
// file and [tabplay~] comes back through [tabwrite~] as [tabwrite~] stores
// it, recordings start on the players' first sample, and a message sent at
// sample T is first seen at sample T, for block sizes below, at and above
// Pd's tick of 64.
#include "pd_rig.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace {

using pdrig::Host;
using pdrig::Scaffold;
using pdrig::WorkDir;

std::vector<uint32_t> bits(const std::vector<float> &v)
{
    std::vector<uint32_t> out;
    for (float f : v)
        out.push_back(std::bit_cast<uint32_t>(f));
    return out;
}

TEST(Rig, SamplesTravelThroughArraysAsTabwriteStoresThem)
{
    std::vector<float> in;
    for (int i = 0; i < 300; ++i)
        in.push_back(std::ldexp(1.0f + i / 512.0f, i % 140 - 70) * (i % 3 ? 1 : -1));
    const float specials[] = {0.0f,
                              -0.0f,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(),
                              0x1p64f,
                              0x1p65f,
                              0x1p-63f,
                              0x1p-64f,
                              1.0f,
                              -1.0f};
    in.insert(in.end(), std::begin(specials), std::end(specials));

    Scaffold s(512);
    s.record(s.input(in));
    WorkDir dir;
    auto out = s.run(Host::from_build(), dir, 44100);
    ASSERT_TRUE(out.run.finished);
    ASSERT_EQ(out.recordings.size(), 1u);
    in.resize(512, 0.0f);
    EXPECT_EQ(bits(out.recordings[0]), bits(pdrig::as_recorded(in)));
}

class RigTiming : public testing::TestWithParam<int> {};

// A [sig~] switched to 1 by a message at T must step at sample T exactly.
TEST_P(RigTiming, MessageAtSampleTIsSeenFromSampleT)
{
    const int block = GetParam();
    const int times[] = {0, 256, 512, 1024};
    Scaffold s(1536, block);
    for (int t : times) {
        int sig = s.main().obj("sig~ 0");
        s.main().connect(s.message(t, "1"), 0, sig, 0);
        s.record(sig);
    }
    WorkDir dir;
    auto out = s.run(Host::from_build(), dir, 48000);
    ASSERT_TRUE(out.run.finished);
    ASSERT_EQ(out.recordings.size(), std::size(times));
    for (size_t k = 0; k < std::size(times); ++k) {
        std::vector<float> expected(1536, 0.0f);
        std::fill(expected.begin() + times[k], expected.end(), 1.0f);
        EXPECT_EQ(out.recordings[k], expected) << "block " << block << ", message at " << times[k];
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, RigTiming, testing::Values(32, 64, 128, 256));

TEST(Rig, ConsoleShowsFailedCreations)
{
    Scaffold s(64);
    s.main().obj("no_such_object~ 3 foo");
    WorkDir dir;
    auto out = s.run(Host::from_build(), dir, 44100);
    ASSERT_TRUE(out.run.finished);
    EXPECT_EQ(out.run.exit_status, 0);
    EXPECT_EQ(out.run.console, pdrig::couldnt_create("no_such_object~ 3 foo"))
        << testing::PrintToString(out.run.printed);
}

// Each Pd's own lines for a failed creation come out in one form; the
// object's lines around them, and lines that only look like Pd's, stay.
TEST(Rig, HostLinesOfEveryPdComeOutAlike)
{
    const std::vector<std::string> pd053{"error: ondavi~: bad", "verbose(0): ondavi~ 3",
                                         "verbose(1): ... couldn't create", "ondavi~: next"};
    const std::vector<std::string> pd055{"error: ondavi~: bad", "ondavi~ 3", "error: ... couldn't create",
                                         "disabling real-time priority due to missing pd-watchdog (x)",
                                         "ondavi~: next"};
    const std::vector<std::string> common{"error: ondavi~: bad", "ondavi~ 3", "... couldn't create", "ondavi~: next"};
    EXPECT_EQ(pdrig::common_console(pd053), common);
    EXPECT_EQ(pdrig::common_console(pd055), common);
    // A failure line with no echo before it is not Pd's pair: left as it is.
    const std::vector<std::string> alone{"verbose(1): ... couldn't create", "ondavi~: x",
                                         "verbose(1): ... couldn't create"};
    EXPECT_EQ(pdrig::common_console(alone), alone);
}

}  // namespace
