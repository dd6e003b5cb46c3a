// The patch that the real Pd plays under valgrind (scripts/valgrind.sh): 50
// live ondavi~ instances (every waveform, both modes, signal and scalar
// frequencies, modulated pulse widths, "max" and "approximate" sent to all
// of them on the way) render audio while ondavi~ objects are created and
// deleted 1000 times by messages to a subpatch, with DSP running.  At the
// end every instance is deleted (the tables are torn down), two are created
// again (the tables are rebuilt) and deleted again, and the rendering is
// written out.
//
//   ondavi_churn DIR [LAUNCHER WORD...]
// runs the patch in DIR (patch, console and rendering stay there), with
// Pd's command put after the launcher's words (valgrind and its options);
// it fails unless Pd quit by itself, the console shows the two table
// builds and teardowns and every failed creation, and the rendering is
// finite and not silent.  Its last line gives the figures for the report.
#include "pd_rig.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kTick = 256;   // four blocks: a round of creations every 5.8 ms
constexpr int kTicks = 167;  // six creations a round: 1002 objects made and deleted
constexpr int kFailedPerTick = 2;
constexpr int kLive = 50;
const char *const kWaveforms[] = {"saw", "rsaw", "square", "triangle", "sawtriangle", "pulse"};

// [pd live]: the 50 instances, their frequency and width sources, a [r ctl]
// for messages to all of them, and the sum of their outputs at its outlet.
pdrig::Canvas live_instances()
{
    pdrig::Canvas live;
    const int out = live.obj("outlet~");
    const int width_osc = live.obj("osc~ 0.5");  // width: 0.5 +- 0.6
    const int width_depth = live.obj("*~ 0.6");
    const int width = live.obj("+~ 0.5");
    const int freq_osc = live.obj("osc~ 0.3");  // frequency: 400 +- 200 Hz
    const int freq_depth = live.obj("*~ 200");
    const int freq = live.obj("+~ 400");
    const int mix = live.obj("*~ 0.02");
    const int ctl = live.obj("r ctl");
    live.connect(width_osc, 0, width_depth, 0);
    live.connect(width_depth, 0, width, 0);
    live.connect(freq_osc, 0, freq_depth, 0);
    live.connect(freq_depth, 0, freq, 0);
    live.connect(mix, 0, out, 0);
    for (int i = 0; i < kLive; ++i) {
        const std::string wave = kWaveforms[i % 6];
        const int maximum = i % 7 == 0 ? 50 : 1104;
        const int cutoff = i % 5 == 0 ? 8000 : 0;
        const int box = live.obj("ondavi~ " + wave + " " + std::to_string(55 * (i + 1)) + " " +
                                 std::to_string(maximum) + " " + std::to_string(cutoff) + " " + std::to_string(i % 2));
        live.connect(box, 0, mix, 0);
        live.connect(ctl, 0, box, 0);
        if (i % 3 == 0)
            live.connect(freq, 0, box, 0);
        if (wave == "pulse")
            live.connect(width, 0, box, 2);
    }
    return live;
}

// One round: delete what the last round made, then six new objects and two
// creations that fail (no arguments, a number for the name).
const char *const kRound = "; pd-churn clear"
                           " ; pd-churn obj 10 10 ondavi~ saw 440"
                           " ; pd-churn obj 10 40 ondavi~ rsaw 220 50"
                           " ; pd-churn obj 10 70 ondavi~ square 1000 1104 10000"
                           " ; pd-churn obj 10 100 ondavi~ triangle 3000 2000 0 1"
                           " ; pd-churn obj 10 130 ondavi~ sawtriangle 55"
                           " ; pd-churn obj 10 160 ondavi~ pulse 110 1104 0 1"
                           " ; pd-churn obj 10 190 ondavi~"
                           " ; pd-churn obj 10 220 ondavi~ 5";

// Samples from the end of the churn: the teardown, the rebuild, the second
// teardown and the write-out, about 50, 100, 150 and 200 ms later.
constexpr int kClear = 34 * 64, kRebuild = 69 * 64, kClearAgain = 103 * 64, kWrite = 138 * 64;

pdrig::Scaffold churn_patch()
{
    const int end = kTicks * kTick;
    pdrig::Scaffold patch(end + kWrite - 64);
    patch.top().subpatch("churn", pdrig::Canvas{});
    patch.record(patch.main().subpatch("live", live_instances()));
    for (int tick = 0; tick < kTicks; ++tick)
        patch.message(tick * kTick, kRound);
    patch.message(60 * kTick, "; ctl max 1500");
    patch.message(120 * kTick, "; ctl approximate 1 ; ctl type pulse");
    patch.message(end + kClear, "; pd-churn clear ; pd-live clear");
    patch.message(end + kRebuild,
                  "; pd-churn obj 10 10 ondavi~ pulse 330 ; pd-churn obj 10 40 ondavi~ square 99 1104 0 1");
    patch.message(end + kClearAgain, "; pd-churn clear");
    return patch;
}

int lines_with(const std::vector<std::string> &lines, const std::string &text, bool at_start)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string &line) {
        return at_start ? line.rfind(text, 0) == 0 : line.find(text) != std::string::npos;
    }));
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: ondavi_churn DIR [LAUNCHER WORD...]\n");
        return 2;
    }
    pdrig::Host host = pdrig::Host::from_build();
    host.pd.insert(host.pd.begin(), argv + 2, argv + argc);
    const std::string dir = argv[1];
    const pdrig::Scaffold patch = churn_patch();
    pdrig::write_lines(dir + "/patch.pd", patch.lines());
    pdrig::Output out;
    out.run = pdrig::run_pd(host, dir + "/patch.pd", kRate, 1800);
    if (std::filesystem::exists(dir + "/out.wav"))
        out.recordings = pdrig::read_wav(dir + "/out.wav");

    const auto &console = out.run.printed;
    const int builds = lines_with(console, "ondavi~: creating look up tables", true);
    const int teardowns = lines_with(console, "ondavi~: deleting look up tables", true);
    const int failed = lines_with(console, "couldn't create", false);
    float peak = 0;
    bool finite = !out.recordings.empty();
    for (const auto &channel : out.recordings)
        for (float s : channel) {
            finite = finite && std::isfinite(s);
            peak = std::max(peak, std::fabs(s));
        }

    int problems = 0;
    auto expect = [&](bool ok, const std::string &what) {
        if (!ok) {
            std::fprintf(stderr, "ondavi_churn: %s (see %s/console.txt)\n", what.c_str(), dir.c_str());
            ++problems;
        }
    };
    expect(out.run.finished && out.run.exit_status == 0,
           "Pd did not quit by itself with status 0 (" + std::to_string(out.run.exit_status) + ")");
    expect(builds == 2, "expected 2 table builds, the console shows " + std::to_string(builds));
    expect(teardowns == 2, "expected 2 teardowns, the console shows " + std::to_string(teardowns));
    expect(failed == kFailedPerTick * kTicks, "expected " + std::to_string(kFailedPerTick * kTicks) +
                                                  " failed creations, the console shows " + std::to_string(failed));
    expect(finite && peak > 0.01f, "rendering silent or not finite (peak " + std::to_string(peak) + ")");
    std::printf("churn: rounds %d, created %d, failed %d, builds %d, teardowns %d, peak %.4f, seconds %.2f\n", kTicks,
                6 * kTicks, failed, builds, teardowns, peak, static_cast<double>(patch.length()) / kRate);
    return problems == 0 ? 0 : 1;
}
