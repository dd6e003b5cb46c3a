// Helpers for the host object's unit tests: the class registered with the
// host double, suites that keep the shared tables alive, a bare record for
// tests that need no tables, a recording evaluator and a signal-block driver.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "host_double.h"
#include "object/ondavi.h"

namespace objtest {

inline constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
inline constexpr float inf_f = std::numeric_limits<float>::infinity();

// Registers the class with the host double (its creation and free methods
// are what host::create and host::destroy call) and forgets what that posted.
inline void register_class()
{
    ondavi_tilde_setup();
    host::reset();
}

// For suites that create many instances: one instance lives for the whole
// suite, so the tables are built once and not for every test.  Each test
// starts with an empty console.
class TablesHeld : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        register_class();
        keeper_ = host::create({host::sym("saw")});
    }
    static void TearDownTestSuite()
    {
        host::destroy(keeper_);
        keeper_ = nullptr;
        host::reset();
    }
    void SetUp() override
    {
        ASSERT_NE(keeper_, nullptr);
        host::reset();
    }
    static t_ondavi *make(std::vector<t_atom> args) { return static_cast<t_ondavi *>(host::create(std::move(args))); }

private:
    static inline void *keeper_ = nullptr;
};

// A record as creation leaves it for "saw" with no further arguments, built
// by hand: the signal routine and the control messages need no tables.
inline t_ondavi bare_record()
{
    t_ondavi x{};
    x.x_maxharmonics = ONDAVI_MAXHARMONICS;
    x.x_type = gensym("saw");
    x.x_wave = ondavi_saw;
    return x;
}

// An evaluator that records its arguments and returns a value made of them,
// so that outputs show which call produced them.
struct Call {
    unsigned int n;
    float phase;
    float width;
};
inline std::vector<Call> calls;
inline float recording_wave(unsigned int n, float phase, float width)
{
    calls.push_back({n, phase, width});
    return phase + width + static_cast<float>(n % 1024);
}

inline uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }
inline uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

// Runs one block through the chain entry that ondavi_dsp adds, as the host
// does: the frequency and width vectors in, the output vector returned.
// With in_place the output shares the frequency input's buffer.
inline std::vector<t_sample> run_block(t_ondavi *x, float sr, std::vector<t_sample> frequency,
                                       std::vector<t_sample> width = {}, bool in_place = false)
{
    const int n = static_cast<int>(frequency.size());
    width.resize(frequency.size(), 0.0f);
    std::vector<t_sample> out(frequency.size(), -999.0f);
    t_signal in{}, pw{}, sig_out{};
    in.s_n = pw.s_n = sig_out.s_n = n;
    in.s_sr = pw.s_sr = sig_out.s_sr = sr;
    in.s_vec = frequency.data();
    pw.s_vec = width.data();
    sig_out.s_vec = in_place ? frequency.data() : out.data();
    t_signal *sp[3] = {&in, &pw, &sig_out};

    host::clear_dsp();
    ondavi_dsp(x, sp);
    EXPECT_EQ(host::dsp_entries().size(), 1u);
    if (host::dsp_entries().size() != 1)
        return {};
    const host::DspEntry entry = host::dsp_entries().front();
    std::vector<t_int> w{0};  // the routine's own slot
    w.insert(w.end(), entry.words.begin(), entry.words.end());
    EXPECT_EQ(entry.routine(w.data()), w.data() + 7);
    return in_place ? frequency : out;
}

}  // namespace objtest
