// Voices in the real host, where it has multichannel signals (Pd 0.54 and
// later; run with ONDAVI_PD naming such a Pd, skipped in older ones): N
// frequency signals joined by [snake~ in N] into one [ondavi~], its N
// outlet channels split again by [snake~ out N] and recorded.  Every voice
// must equal, bit for bit, a single-channel [ondavi~] in the same patch fed
// that voice's frequency and width; a width of another channel count gives
// one error and silence; "phases" sets the voices' phases; a DSP rebuild
// with another channel count keeps the phases of the voices that remain.
#include "compare.h"
#include "pd_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kLength = 1024;

const pdrig::Host &host()
{
    static const pdrig::Host h = pdrig::Host::from_build();
    return h;
}

// Whether the host makes [snake~]: Pd 0.54 and later do.
bool multichannel_host()
{
    static const bool has = [] {
        pdrig::Scaffold s(64);
        s.main().obj("snake~ in 2");
        pdrig::WorkDir dir;
        const pdrig::Output out = s.run(host(), dir, kRate);
        // Pd names the object on one line and says "... couldn't create" on
        // the next; the patch has no other object that could fail.
        for (const std::string &line : out.run.console)
            if (line.find("couldn't create") != std::string::npos)
                return false;
        return out.run.finished;
    }();
    return has;
}

// Voice k's frequency: a chord with a slow glide, silent now and then.
std::vector<float> frequency(int k)
{
    std::vector<float> f(kLength);
    for (int t = 0; t < kLength; ++t)
        f[t] = (k % 4 == 3 && t % 300 < 20) ? 0.0f
                                            : static_cast<float>(110.0 * std::pow(1.5, k) * (1.0 + 0.1 * t / kLength));
    return f;
}

std::vector<float> width(int k)
{
    std::vector<float> w(kLength);
    for (int t = 0; t < kLength; ++t)
        w[t] = static_cast<float>(0.5 + 0.45 * std::sin(0.01 * t + k));
    return w;
}

std::string str(int v) { return std::to_string(v); }

// The patch of one test: `voices` frequency inputs into [snake~ in], a width
// of `widths` channels, the [ondavi~] under test and its recorded outlet
// channels; beside them, unless `singles` is false, one single-channel
// [ondavi~] per voice, recorded too (recordings voices .. 2 voices - 1).
struct Patch {
    pdrig::Scaffold s{kLength};
    int voices_box = -1, frequency_snake = -1, width_snake = -1;
    std::vector<int> singles;
};

Patch build(const std::string &args, int voices, int widths, bool singles = true)
{
    Patch p;
    pdrig::Canvas &m = p.s.main();
    p.frequency_snake = m.obj("snake~ in " + str(voices));
    p.width_snake = m.obj("snake~ in " + str(widths));
    p.voices_box = m.obj("ondavi~ " + args);
    const int split = m.obj("snake~ out " + str(voices));
    std::vector<int> f, w;
    for (int k = 0; k < voices; ++k)
        f.push_back(p.s.input(frequency(k)));
    for (int k = 0; k < widths; ++k)
        w.push_back(p.s.input(width(k)));
    for (int k = 0; k < voices; ++k)
        m.connect(f[k], 0, p.frequency_snake, k);
    for (int k = 0; k < widths; ++k)
        m.connect(w[k], 0, p.width_snake, k);
    m.connect(p.frequency_snake, 0, p.voices_box, 0);
    m.connect(p.width_snake, 0, p.voices_box, 2);
    m.connect(p.voices_box, 0, split, 0);
    for (int k = 0; k < voices; ++k)
        p.s.record(split, k);
    if (singles)
        for (int k = 0; k < voices; ++k) {
            const int one = m.obj("ondavi~ " + args);
            m.connect(f[k], 0, one, 0);
            m.connect(w[widths == 1 ? 0 : k], 0, one, 2);
            p.singles.push_back(one);
            p.s.record(one);
        }
    return p;
}

class Voices : public testing::Test {
protected:
    void SetUp() override
    {
        if (!multichannel_host())
            GTEST_SKIP() << "the host has no multichannel signals (Pd 0.54 or later needed)";
    }
    pdrig::Output run(const Patch &p)
    {
        const pdrig::Output out = p.s.run(host(), dir_, kRate);
        EXPECT_TRUE(out.run.finished);
        return out;
    }
    pdrig::WorkDir dir_;
};

void expect_singles(const pdrig::Output &out, int voices, const std::string &what)
{
    ASSERT_EQ(out.recordings.size(), static_cast<size_t>(2 * voices)) << what;
    for (int k = 0; k < voices; ++k)
        EXPECT_TRUE(e2e::same_bits(out.recordings[k], out.recordings[voices + k])) << what << ", voice " << k;
}

TEST_F(Voices, EveryVoiceIsASingleInstance)
{
    for (const char *args : {"pulse", "saw 0 0 0 1", "triangle", "sawtriangle 0 0 5000"})
        for (int voices : {1, 3, 8})
            for (int widths : {1, voices}) {
                const Patch p = build(args, voices, widths);
                expect_singles(run(p), voices, std::string(args) + ", " + str(voices) + " voices, " + str(widths));
            }
}

TEST_F(Voices, AWidthOfAnotherChannelCountIsAnErrorAndSilence)
{
    const Patch p = build("pulse", 3, 2, false);
    const pdrig::Output out = run(p);
    int errors = 0;
    for (const std::string &line : out.run.console)
        errors += line.find("ondavi~: the width has 2 channels and the frequency 3") != std::string::npos;
    EXPECT_EQ(errors, 1);
    ASSERT_EQ(out.recordings.size(), 3u);
    for (const std::vector<float> &voice : out.recordings)
        EXPECT_TRUE(e2e::same_bits(voice, std::vector<float>(kLength, 0.0f)));
}

// "phases" at the start, against single instances given those phases.
TEST_F(Voices, PhasesSetEachVoice)
{
    Patch p = build("saw", 3, 1);
    p.s.main().connect(p.s.message(0, "phases 0.5 0.25"), 0, p.voices_box, 0);
    p.s.main().connect(p.s.message(0, "0.5"), 0, p.singles[0], 1);
    p.s.main().connect(p.s.message(0, "0.25"), 0, p.singles[1], 1);
    expect_singles(run(p), 3, "phases");
}

// A rebuild with five voices instead of three at sample 512 (the DSP off
// while the connections change, so that the chain is rebuilt once): the
// first three voices go on; the two new ones start at phase 0, like single
// instances whose frequency is 0 (which restarts the phase) until then.
TEST_F(Voices, ChannelCountChangesKeepThePhasesOfTheVoicesThatRemain)
{
    constexpr int kAt = 512;
    Patch p = build("square", 3, 1);
    pdrig::Canvas &m = p.s.main();
    const int five = m.obj("snake~ in 5");
    const int split = m.obj("snake~ out 5");
    for (int k = 0; k < 5; ++k)
        m.connect(p.s.input(frequency(k)), 0, five, k);
    m.connect(p.voices_box, 0, split, 0);
    for (int k = 0; k < 5; ++k)
        p.s.record(split, k);
    for (int k = 3; k < 5; ++k) {
        std::vector<float> later = frequency(k);
        std::fill(later.begin(), later.begin() + kAt, 0.0f);
        const int one = m.obj("ondavi~ square");
        m.connect(p.s.input(later), 0, one, 0);
        p.s.record(one);
    }
    const std::string main = " ; pd-main ";
    p.s.message(kAt, "; pd dsp 0" + main + "disconnect " + str(p.frequency_snake) + " 0 " + str(p.voices_box) + " 0" +
                         main + "connect " + str(five) + " 0 " + str(p.voices_box) + " 0 ; pd dsp 1");
    const pdrig::Output out = run(p);
    // Recordings: the three voices, the three singles, the five channels
    // and the two late singles.
    ASSERT_EQ(out.recordings.size(), 13u);
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(e2e::same_bits(out.recordings[6 + k], out.recordings[k < 3 ? 3 + k : 8 + k])) << "voice " << k;
    for (int t = kAt + 1; t < kLength; t += 100)
        ASSERT_NE(out.recordings[10][t], 0.0f) << "the fifth voice sounds from sample " << kAt;
}

}  // namespace
