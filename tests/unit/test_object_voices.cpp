// Voices in a host with multichannel signals (the double playing Pd 0.55):
// "dsp" with a frequency signal of N channels gives the outlet N channels,
// and every voice plays exactly what a single-channel instance fed that
// voice's frequency and width plays; the width's channel count is checked;
// "phases" and the phase inlet set the voices' phases; voices that remain
// across DSP set-ups keep theirs and new ones start at 0 or their "phases"
// value; nothing is held after deletion.
#include <cstring>
#include <random>

#include "fastpath_support.h"
#include "object/multichannel.h"
#include "object/perform.h"
#include "object_support.h"

namespace {

using objtest::TablesHeld;

constexpr float rate = 44100.0f;

// The class as Pd 0.55 sees it, for the suite; Pd 0.53's afterwards.
class ObjectVoices : public TablesHeld {
protected:
    static void SetUpTestSuite()
    {
        host::set_version(0, 55, 2);
        TablesHeld::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        TablesHeld::TearDownTestSuite();
        host::set_version(0, 53, 1);
        objtest::register_class();
        host::clear_signals();
    }
};

// One DSP set-up: the frequency and width signals of `voices` and `widths`
// channels of n samples, the outlet's signal as the object leaves it.
struct Chain {
    host::DspEntry entry;
    t_signal *out;
};
Chain set_up(t_ondavi *x, int n, int voices, int widths, t_sample *frequency, t_sample *width)
{
    t_signal *sp[3] = {host::signal54(n, voices, rate, frequency), host::signal54(n, widths, rate, width),
                       host::signal54(n, 0, rate, nullptr)};
    host::clear_dsp();
    ondavi_dsp(x, sp);
    EXPECT_EQ(host::dsp_entries().size(), 1u);
    return {host::dsp_entries().empty() ? host::DspEntry{} : host::dsp_entries().front(), sp[2]};
}

struct Signal54View {
    int s_length;
    t_sample *s_vec;
    t_float s_sr;
    int s_nchans;
};
const Signal54View &view(const t_signal *s) { return *reinterpret_cast<const Signal54View *>(s); }

// What the voices play, against one single-channel record per voice run on
// the plain path with the same settings.
class Voices {
public:
    Voices(t_ondavi *x) : x_(x) {}

    // A DSP set-up with `voices` channels; references for new voices start
    // at `start[k]` (0 where not given).
    void rebuild(int voices, int widths, int n, const std::vector<double> &start = {})
    {
        voices_ = voices;
        widths_ = widths;
        n_ = n;
        frequency_.assign(static_cast<size_t>(voices * n), 0.0f);
        width_.assign(static_cast<size_t>(widths * n), 0.0f);
        while (static_cast<int>(refs_.size()) < voices) {
            t_ondavi r = objtest::bare_record();
            r.x_wave = x_->x_wave;
            r.x_flags.fine = x_->x_flags.fine;  // x holds the fine set for them
            r.x_cutoff = x_->x_cutoff;
            r.x_maxharmonics = x_->x_maxharmonics;
            const size_t k = refs_.size();
            r.x_phase = k < start.size() ? start[k] : 0.0;
            refs_.push_back(r);
        }
        // Voices beyond the chain are gone: a later one starts afresh.
        refs_.resize(static_cast<size_t>(voices));
        chain_ = set_up(x_, n, voices, widths, frequency_.data(), width_.data());
    }

    // One block with voice k at pitch(k, i) and width (k, i); true when every
    // voice's samples and phase equal its reference's.
    ::testing::AssertionResult block(int b, bool in_place = false)
    {
        std::mt19937 random(static_cast<unsigned>(b * 31 + voices_));
        std::uniform_real_distribution<float> jitter(0.98f, 1.02f), width(-0.2f, 1.2f);
        for (int k = 0; k < voices_; ++k)
            for (int i = 0; i < n_; ++i)
                frequency_[static_cast<size_t>(k * n_ + i)] =
                    (k % 7 == 6 && i % 11 == 0) ? 0.0f : 55.0f * static_cast<float>(k + 1) * jitter(random);
        for (float &w : width_)
            w = width(random);
        const std::vector<float> frequency = frequency_, widths = width_;
        if (in_place)
            std::memcpy(view(chain_.out).s_vec, frequency_.data(), frequency_.size() * sizeof(float));
        const long words = host::run(chain_.entry);
        if (words != (voices_ == 1 ? 6 : 7))
            return ::testing::AssertionFailure() << "routine used " << words << " words";
        const t_sample *out = view(chain_.out).s_vec;
        for (int k = 0; k < voices_; ++k) {
            std::vector<float> expected(static_cast<size_t>(n_)), actual(out + k * n_, out + (k + 1) * n_);
            const float *w = widths.data() + (widths_ == 1 ? 0 : k * n_);
            ondavi_perform_with(&refs_[static_cast<size_t>(k)], rate, frequency.data() + k * n_, w, expected.data(), n_,
                                t_ondavi_path::plain);
            if (auto same = fastpath_test::same_samples(actual, expected); !same)
                return same << " (voice " << k << " of " << voices_ << ", block " << b << ")";
            const double phase = k == 0 ? x_->x_phase : x_->x_voicephase[k];
            if (std::bit_cast<uint64_t>(phase) != std::bit_cast<uint64_t>(refs_[static_cast<size_t>(k)].x_phase))
                return ::testing::AssertionFailure() << "phase of voice " << k << " after block " << b;
        }
        return ::testing::AssertionSuccess();
    }

    t_ondavi &ref(int k) { return refs_[static_cast<size_t>(k)]; }
    const Chain &chain() const { return chain_; }
    std::vector<float> frequency_, width_;

private:
    t_ondavi *x_;
    int voices_ = 0, widths_ = 0, n_ = 0;
    std::vector<t_ondavi> refs_;
    Chain chain_{};
};

TEST_F(ObjectVoices, TheClassIsMultichannelAndTakesPhases)
{
    host::set_version(0, 55, 2);
    objtest::register_class();
    EXPECT_EQ(host::class_flags(), CLASS_DEFAULT | ONDAVI_CLASS_MULTICHANNEL);
    ASSERT_FALSE(host::methods().empty());
    EXPECT_EQ(host::methods().back().selector, "phases");
    EXPECT_EQ(host::methods().back().args, std::vector<t_atomtype>{A_GIMME});
}

TEST_F(ObjectVoices, EveryVoiceIsASingleInstance)
{
    for (const char *wave : {"pulse", "saw", "triangle"})
        for (int approximate : {0, 1})
            for (int voices : {1, 2, 3, 8, 9, 64})
                for (int widths : {1, voices})
                    for (const bool fine : {false, true}) {
                        // The fine set's voices go one by one: a few counts show them.
                        if (fine && voices != 1 && voices != 3 && voices != 9)
                            continue;
                        std::vector<t_atom> args = {host::sym(wave), host::flt(0), host::flt(0), host::flt(0),
                                                    host::flt(approximate)};
                        if (fine)
                            args.insert(args.begin(), host::sym("-fine"));
                        t_ondavi *x = make(args);
                        Voices v(x);
                        v.rebuild(voices, widths, 64);
                        EXPECT_EQ(host::multiout_channels(), voices);
                        EXPECT_EQ(host::dsp_entries().front().routine,
                                  voices == 1 ? ondavi_perform : ondavi_perform_voices);
                        for (int b = 0; b < 3; ++b)
                            ASSERT_TRUE(v.block(b))
                                << wave << " approximate " << approximate << " widths " << widths << " fine " << fine;
                        host::destroy(x);
                    }
}

TEST_F(ObjectVoices, BlockLengthsAndSharedMemory)
{
    for (int n : {1, 3, 64, 300, 4096})
        for (int voices : {2, 5, 33}) {
            if (n * voices > 40000)
                continue;
            t_ondavi *x = make({host::sym("pulse")});
            Voices v(x);
            v.rebuild(voices, voices, n);
            for (int b = 0; b < 2; ++b)
                ASSERT_TRUE(v.block(b)) << "n " << n;
            host::destroy(x);
        }
    // The host may give the outlet the memory of the frequency signal.
    for (int voices : {1, 4, 9, -4}) {
        // Negative: four voices on the fine set.
        t_ondavi *x = voices > 0 ? make({host::sym("square")}) : make({host::sym("-fine"), host::sym("square")});
        voices = voices > 0 ? voices : -voices;
        Voices v(x);
        host::reuse_next_output(nullptr);
        std::vector<t_sample> shared(static_cast<size_t>(voices * 64));
        host::reuse_next_output(shared.data());
        v.rebuild(voices, 1, 64);
        ASSERT_EQ(view(v.chain().out).s_vec, shared.data());
        for (int b = 0; b < 3; ++b)
            ASSERT_TRUE(v.block(b, true)) << voices << " voices in place";
        host::destroy(x);
    }
}

// A width of neither 1 channel nor the frequency's: one error per DSP
// set-up, and silence on every outlet channel.
TEST_F(ObjectVoices, AWidthOfAnotherChannelCountGivesSilence)
{
    t_ondavi *x = make({host::sym("pulse")});
    for (auto [voices, widths] : {std::pair{3, 2}, std::pair{1, 2}, std::pair{2, 5}}) {
        host::clear_lines();
        std::vector<t_sample> f(static_cast<size_t>(voices * 64), 440.0f), w(static_cast<size_t>(widths * 64), 0.5f);
        const Chain c = set_up(x, 64, voices, widths, f.data(), w.data());
        ASSERT_EQ(host::texts().size(), 1u);
        EXPECT_EQ(host::texts()[0], "error: ondavi~: the width has " + std::to_string(widths) +
                                        " channels and the frequency " + std::to_string(voices) +
                                        ": give the width 1 channel or " + std::to_string(voices));
        EXPECT_EQ(host::multiout_channels(), voices);
        host::run(c.entry);
        const t_sample *out = view(c.out).s_vec;
        for (int i = 0; i < voices * 64; ++i)
            ASSERT_EQ(objtest::bits(out[i]), 0u) << i;
    }
    host::destroy(x);
}

// "phases": voice k's phase from the k-th value at the next block, the
// rest unchanged; the phase inlet sets every voice.
TEST_F(ObjectVoices, PhasesAndThePhaseInlet)
{
    t_ondavi *x = make({host::sym("saw")});
    Voices v(x);
    v.rebuild(4, 1, 64);
    ASSERT_TRUE(v.block(0));
    std::vector<t_atom> values{host::flt(0.5f), host::flt(-0.25f), host::flt(2.75f)};
    ondavi_phases(x, gensym("phases"), 3, values.data());
    v.ref(0).x_phase = 0.5f;
    v.ref(1).x_phase = -0.25f;
    v.ref(2).x_phase = 2.75f;
    ASSERT_TRUE(v.block(1));
    ondavi_ft1(x, 0.125f);
    for (int k = 0; k < 4; ++k)
        v.ref(k).x_phase = 0.125f;
    ASSERT_TRUE(v.block(2));
    // Anything but numbers: refused, nothing changes.
    host::clear_lines();
    std::vector<t_atom> mixed{host::flt(0.1f), host::sym("x")};
    ondavi_phases(x, gensym("phases"), 2, mixed.data());
    EXPECT_EQ(host::texts(), std::vector<std::string>{"error: ondavi~: phases: give numbers, one phase per voice"});
    ASSERT_TRUE(v.block(3));
    host::destroy(x);
}

// The channel count may change at every DSP set-up: voices that remain keep
// their phases, new ones start at their "phases" value or at 0, and one
// channel runs the single-channel routine.
TEST_F(ObjectVoices, ChannelCountsChangeBetweenSetUps)
{
    t_ondavi *x = make({host::sym("triangle"), host::flt(0), host::flt(0), host::flt(0), host::flt(1)});
    Voices v(x);
    // Values for voices 0 to 4 before there are five.
    std::vector<t_atom> values{host::flt(0.0f), host::flt(0.1f), host::flt(0.2f), host::flt(0.3f), host::flt(0.4f)};
    v.rebuild(3, 3, 64);
    ASSERT_TRUE(v.block(0));
    ondavi_phases(x, gensym("phases"), 5, values.data());
    for (int k = 0; k < 3; ++k)
        v.ref(k).x_phase = 0.1f * static_cast<float>(k);
    ASSERT_TRUE(v.block(1));
    v.rebuild(5, 1, 64, {0, 0, 0, 0.3f, 0.4f});
    for (int b = 2; b < 4; ++b)
        ASSERT_TRUE(v.block(b));
    v.rebuild(1, 1, 64);
    ASSERT_TRUE(v.block(4));
    v.rebuild(2, 2, 128, {0, 0.1f});
    ASSERT_TRUE(v.block(5));
    v.rebuild(7, 7, 16, {0, 0, 0.2f, 0.3f, 0.4f});
    for (int b = 6; b < 9; ++b)
        ASSERT_TRUE(v.block(b));
    host::destroy(x);
    EXPECT_EQ(host::bad_frees(), 0u);
}

// Everything the voices hold is obtained at DSP set-up and returned at
// deletion; without memory there is an error and silence.
TEST_F(ObjectVoices, MemoryComesBackAndItsLackIsSilence)
{
    const size_t before = host::bytes_outstanding();
    t_ondavi *x = make({host::sym("rsaw")});
    std::vector<t_sample> f(8 * 64, 440.0f), w(64, 0.5f);
    set_up(x, 64, 8, 1, f.data(), w.data());
    set_up(x, 64, 3, 1, f.data(), w.data());
    std::vector<t_atom> values(20, host::flt(0.5f));
    ondavi_phases(x, gensym("phases"), 20, values.data());
    EXPECT_GT(host::bytes_outstanding(), before);
    host::destroy(x);
    EXPECT_EQ(host::bytes_outstanding(), before);
    EXPECT_EQ(host::bad_frees(), 0u);

    for (size_t fail = 1; fail <= 2; ++fail) {
        x = make({host::sym("rsaw")});
        host::clear_lines();
        host::fail_allocation(fail);
        const Chain c = set_up(x, 64, 8, 1, f.data(), w.data());
        host::fail_allocation(0);
        EXPECT_EQ(host::texts(), std::vector<std::string>{"error: ondavi~: no memory for 8 voices"});
        host::run(c.entry);
        for (int i = 0; i < 8 * 64; ++i)
            ASSERT_EQ(objtest::bits(view(c.out).s_vec[i]), 0u);
        host::destroy(x);
        EXPECT_EQ(host::bytes_outstanding(), before);
    }
}

}  // namespace
