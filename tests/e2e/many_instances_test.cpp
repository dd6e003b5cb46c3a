// Load: 500 instances of every waveform (3000 in all) running at once in one
// Pd patch, each with its own frequency, maximum, cutoff and mode, all fed the
// same width signal.  Each one's output must be bit-identical to the same
// instance running alone: against a solo run in this process for every
// instance, and against a solo run in Pd for one instance of every waveform
// in each mode.
//
// [soundfiler] writes at most 64 channels per file, so the recordings go
// out in groups of 64, one file per group, after the last block.
#include "compare.h"
#include "host_double.h"
#include "object/ondavi.h"
#include "pd_rig.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kPerWaveform = 500;
constexpr int kLength = 2048;
constexpr int kRate = 44100;
constexpr size_t kChannelsPerFile = 64;
const char *const kWaveforms[] = {"saw", "rsaw", "square", "triangle", "sawtriangle", "pulse"};

// Instance i of a waveform: frequencies spread over eight octaves from
// 27.5 Hz, and now and then a small maximum, a cutoff or approximate mode.
std::string arguments(const char *waveform, int i)
{
    const double frequency = 27.5 * std::pow(2.0, i / 60.0);
    const int maximum = i % 7 == 3 ? 50 : ONDAVI_MAXHARMONICS;
    const int cutoff = i % 5 == 2 ? 10000 : 0;
    const int approximate = i % 4 == 1 ? 1 : 0;
    char text[96];
    std::snprintf(text, sizeof text, "%s %.4f %d %d %d", waveform, frequency, maximum, cutoff, approximate);
    return text;
}

// A width that runs from -0.25 to 1.25 and back, so that the pulses cross
// every width from 0 to 1 and some outside it.
std::vector<float> width_signal()
{
    std::vector<float> w(kLength);
    for (int t = 0; t < kLength; ++t)
        w[t] = static_cast<float>(0.5 - 0.75 * std::cos(2 * 3.141592653589793 * t / kLength));
    return w;
}

std::string names(const char *prefix, size_t from, size_t to)
{
    std::string out;
    for (size_t k = from; k < to; ++k) {
        out += ' ';
        out += prefix;
        out += std::to_string(k);
    }
    return out;
}

// The patch: every instance with its recorder, the width player, the start
// at load and, one block after the recordings are full, the write-out of
// every group and the quit.
std::vector<std::string> load_patch(const std::vector<std::string> &args)
{
    pdrig::Canvas main;
    main.obj("table w");
    const int width = main.obj("tabplay~ w");
    const int start = main.obj("t b b b");
    main.connect(main.obj("loadbang"), 0, start, 0);
    const int read = main.msg("read -resize in.wav w");
    main.connect(start, 2, read, 0);
    main.connect(read, 0, main.obj("soundfiler"), 0);
    main.connect(start, 1, main.msg("; pd dsp 1"), 0);
    main.connect(start, 0, width, 0);
    for (size_t k = 0; k < args.size(); ++k) {
        const int osc = main.obj("ondavi~ " + args[k]);
        main.obj("table rec" + std::to_string(k) + " " + std::to_string(kLength));
        const int rec = main.obj("tabwrite~ rec" + std::to_string(k));
        main.connect(width, 0, osc, 2);
        main.connect(osc, 0, rec, 0);
        main.connect(start, 0, rec, 0);
    }
    std::string writes;
    for (size_t from = 0; from < args.size(); from += kChannelsPerFile) {
        const size_t to = std::min(from + kChannelsPerFile, args.size());
        if (!writes.empty())
            writes += " , ";  // a comma of its own, as Pd saves it
        writes +=
            "write -wave -bytes 4 out" + std::to_string(from / kChannelsPerFile) + ".wav" + names("rec", from, to);
    }
    const int stop = main.obj("delay " + std::to_string(kLength + 64) + " 1 samp");
    main.connect(start, 0, stop, 0);
    const int then = main.obj("t b b");
    main.connect(stop, 0, then, 0);
    const int write = main.msg(writes);
    main.connect(then, 1, write, 0);
    main.connect(write, 0, main.obj("soundfiler"), 0);
    main.connect(then, 0, main.msg("; pd quit"), 0);
    pdrig::Canvas top;
    top.subpatch("main", main);
    return top.lines();
}

// One instance alone, in this process, through the host double.  An extra
// instance held by the caller keeps the tables from being rebuilt each time.
std::vector<float> solo_reference(const std::string &args, const std::vector<float> &width)
{
    e2e::Scenario s;
    s.length = kLength;
    s.sample_rate = kRate;
    s.inputs = {width};
    s.voices = {e2e::Voice{args, -1, 0, true}};
    return e2e::run_reference(s).outputs.at(0);
}

TEST(ManyInstances, EveryOutputEqualsTheSameInstanceAlone)
{
    std::vector<std::string> args;
    for (const char *waveform : kWaveforms)
        for (int i = 0; i < kPerWaveform; ++i)
            args.push_back(arguments(waveform, i));
    const std::vector<float> width = width_signal();

    pdrig::WorkDir dir;
    pdrig::write_wav(dir.file("in.wav"), {width}, kRate);
    pdrig::write_lines(dir.file("patch.pd"), load_patch(args));
    const auto begin = std::chrono::steady_clock::now();
    const pdrig::RunResult run = pdrig::run_pd(pdrig::Host::from_build(), dir.file("patch.pd"), kRate, 300);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (!run.finished || run.exit_status != 0)
        dir.keep();
    ASSERT_TRUE(run.finished && run.exit_status == 0) << "pd did not finish cleanly in " << dir.path();
    // The banner and one table build for all 3000, nothing else.
    EXPECT_EQ(e2e::object_lines(run.console), (std::vector<std::string>{e2e::kBanner, e2e::kCreatingTables}));

    std::vector<std::vector<float>> recorded;
    for (size_t from = 0; from < args.size(); from += kChannelsPerFile) {
        pdrig::Channels group = pdrig::read_wav(dir.file("out" + std::to_string(from / kChannelsPerFile) + ".wav"));
        recorded.insert(recorded.end(), group.begin(), group.end());
    }
    ASSERT_EQ(recorded.size(), args.size());

    host::reset();
    ondavi_tilde_setup();
    void *keeper = host::create({host::sym("saw")});
    ASSERT_NE(keeper, nullptr);
    size_t differing = 0;
    for (size_t k = 0; k < args.size(); ++k) {
        const testing::AssertionResult same = e2e::same_bits(recorded[k], solo_reference(args[k], width));
        if (!same && ++differing <= 5)
            ADD_FAILURE() << "instance " << k << " (" << args[k] << "): " << same.message();
    }
    host::destroy(keeper);
    EXPECT_EQ(differing, 0u) << "of " << args.size() << " instances";

    // Alone in Pd: instance 0 (exact) and 1 (approximate) of every waveform.
    for (size_t w = 0; w < std::size(kWaveforms); ++w)
        for (int i : {0, 1}) {
            const size_t k = w * kPerWaveform + static_cast<size_t>(i);
            e2e::Scenario s;
            s.length = kLength;
            s.sample_rate = kRate;
            s.inputs = {width};
            s.voices = {e2e::Voice{args[k], -1, 0, true}};
            pdrig::WorkDir solo_dir;
            const e2e::Result solo = e2e::run_in_pd(s, solo_dir);
            ASSERT_EQ(solo.outputs.size(), 1u);
            EXPECT_TRUE(e2e::same_bits(recorded[k], solo.outputs[0])) << "instance " << k << " (" << args[k] << ")";
        }

    std::printf("many-instances: %zu instances of %zu waveforms, %d samples each at %d Hz, "
                "pd run %.2f s, %zu differing\n",
                args.size(), std::size(kWaveforms), kLength, kRate, seconds, differing);
}

}  // namespace
