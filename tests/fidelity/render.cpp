/*
 * Turns a list of voices into Pd patches, runs them and returns one channel of samples per voice.
 * render supplies a builder that adds a voice's boxes; render_voices splits the voices into
 * batches and has render_run patch each on its own thread, passing it to run_checked. Channels
 * keep the order of the voices, so callers can match them by index.
 */
#include "render.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <future>
#include <stdexcept>

namespace fidelity {

namespace {

// [soundfiler] writes at most 64 channels to one file, so one Pd run records
// at most 64 voices; the runs go in parallel.
constexpr std::size_t kVoicesPerRun = 64;

std::string source_text(const Voice &v)
{
    if (v.wave == "phasor")
        return "phasor~ " + number(v.hz);
    return "ondavi~ " + v.wave + " " + number(v.hz) + " 1104 " + number(v.cutoff) + " " + (v.approximate ? "1" : "0");
}

// One Pd run: the voices first..last, recorded from sample 0.
pdrig::Channels render_run(const VoiceBuilder &add, std::size_t first, std::size_t last, std::size_t length,
                           int sample_rate, int block)
{
    pdrig::Scaffold scaffold(static_cast<int>(length), block);
    // i counts across all runs, so a builder can index its own voice list with it.
    for (std::size_t i = first; i < last; ++i)
        scaffold.record(add(scaffold, i));
    return run_checked(scaffold, last - first, sample_rate);
}

}  // namespace

pdrig::Channels run_checked(const pdrig::Scaffold &scaffold, std::size_t recordings, int sample_rate)
{
    const pdrig::WorkDir dir;
    pdrig::Output out = scaffold.run(pdrig::Host::from_build(), dir, sample_rate, 600);
    std::string console;
    for (const auto &line : out.run.console)
        console += line + "\n";
    // A finished run may still lack a box, so the console text is searched too.
    if (!out.run.finished || out.recordings.size() != recordings || console.find("error") != std::string::npos ||
        console.find("couldn't create") != std::string::npos)
        throw std::runtime_error("fidelity: the Pd run failed:\n" + console);
    // A member is not moved implicitly on return, hence the std::move.
    return std::move(out.recordings);
}

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::size_t analysis_length(double hz, double sample_rate)
{
    // Exactly 40 Hz gets one second; 20 Hz at 44100 gives 88200 samples.
    return static_cast<std::size_t>(sample_rate) * (hz < 40 ? 2 : 1);
}

std::vector<std::vector<float>> render_voices(std::size_t count, std::size_t length, double sample_rate,
                                              const VoiceBuilder &add, int block)
{
    std::vector<std::future<pdrig::Channels>> runs;
    // 130 voices give the ranges 0..64, 64..128 and 128..130. The threads share add by reference,
    // so it must bear concurrent calls.
    for (std::size_t first = 0; first < count; first += kVoicesPerRun)
        runs.push_back(std::async(std::launch::async, render_run, std::cref(add), first,
                                  std::min(count, first + kVoicesPerRun), length, static_cast<int>(sample_rate),
                                  block));
    std::vector<std::vector<float>> out;
    // Collected in launch order, not finishing order; get rethrows a run's exception here.
    for (auto &run : runs)
        for (auto &channel : run.get())
            out.push_back(std::move(channel));
    return out;
}

// Every voice's source, its frequency a creation argument (so it is
// constant from the first sample).
std::vector<std::vector<float>> render(const std::vector<Voice> &voices, std::size_t length, double sample_rate)
{
    return render_voices(voices.size(), length, sample_rate, [&](pdrig::Scaffold &scaffold, std::size_t i) {
        const Voice &v = voices[i];
        const int source = scaffold.main().obj(source_text(v));
        if (v.wave == "pulse")
            scaffold.main().connect(scaffold.main().obj("sig~ " + number(v.width)), 0, source, 2);
        return source;
    });
}

}  // namespace fidelity
