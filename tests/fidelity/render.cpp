#include "render.h"

#include "pd_rig.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <stdexcept>

namespace fidelity {

namespace {

// [soundfiler] writes at most 64 channels to one file, so one Pd run records
// at most 64 voices; the runs go in parallel.
constexpr std::size_t kVoicesPerRun = 64;

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::string source_text(const Voice &v)
{
    if (v.wave == "phasor")
        return "phasor~ " + number(v.hz);
    return std::string("ondavi~ ") + (v.fine ? "-fine " : "") + v.wave + " " + number(v.hz) + " 1104 " +
           number(v.cutoff) + " " + (v.approximate ? "1" : "0");
}

// One Pd run: every voice's source, its frequency a creation argument (so
// it is constant from the first sample), recorded from sample 0.
pdrig::Channels render_run(std::vector<Voice> voices, std::size_t length, int sample_rate)
{
    pdrig::Scaffold scaffold(static_cast<int>(length));
    for (const Voice &v : voices) {
        const int source = scaffold.main().obj(source_text(v));
        if (v.wave == "pulse")
            scaffold.main().connect(scaffold.main().obj("sig~ " + number(v.width)), 0, source, 2);
        scaffold.record(source);
    }
    const pdrig::WorkDir dir;
    pdrig::Output out = scaffold.run(pdrig::Host::from_build(), dir, sample_rate, 600);
    std::string console;
    for (const auto &line : out.run.console)
        console += line + "\n";
    if (!out.run.finished || out.recordings.size() != voices.size() || console.find("error") != std::string::npos ||
        console.find("couldn't create") != std::string::npos)
        throw std::runtime_error("fidelity: the Pd run failed:\n" + console);
    return std::move(out.recordings);
}

}  // namespace

std::size_t analysis_length(double hz, double sample_rate)
{
    return static_cast<std::size_t>(sample_rate) * (hz < 40 ? 2 : 1);
}

std::vector<std::vector<float>> render(const std::vector<Voice> &voices, std::size_t length, double sample_rate)
{
    std::vector<std::future<pdrig::Channels>> runs;
    for (std::size_t first = 0; first < voices.size(); first += kVoicesPerRun) {
        const std::size_t last = std::min(voices.size(), first + kVoicesPerRun);
        runs.push_back(std::async(std::launch::async, render_run,
                                  std::vector<Voice>(voices.begin() + first, voices.begin() + last), length,
                                  static_cast<int>(sample_rate)));
    }
    std::vector<std::vector<float>> out;
    for (auto &run : runs)
        for (auto &channel : run.get())
            out.push_back(std::move(channel));
    return out;
}

}  // namespace fidelity
