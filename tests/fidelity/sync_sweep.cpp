// Prints the figures of hard sync and phase modulation, measured on voices
// rendered by the real Pd, beside those of a naive sync.
//
//   ondavi_fidelity_sync_sweep sweep   alias (dB re the harmonics) against the
//                                      ratio, 1 to 8, of the saw at masters of
//                                      110, 440 and 1234 Hz and of the square
//                                      and triangle at 440 Hz, for ondavi~ and
//                                      for the naive sync: the data of the
//                                      sync fidelity plots
//   ondavi_fidelity_sync_sweep table   every figure of the points the tests
//                                      hold and of the other waveforms, as
//                                      the Markdown tables of the fidelity document
#include "sync_cases.h"
#include "sync_render.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <vector>

namespace {

using namespace fidelity;

constexpr double kRate = 44100;

// The figures of every voice, rendered by Pd, and of its naive sync (for a
// synced voice), the readings in parallel.
struct Row {
    SyncVoice voice;
    SyncFigures object, naive;
};

// Readings at once, no more: the machine is shared.
constexpr std::size_t kParallel = 8;

Row read_row(const SyncVoice &v, std::span<const float> recording)
{
    Row row{v, read_sync(v, recording, kRate, kSyncLatency, kSyncSkip, kSyncLength), {}};
    if (v.synced() && !v.modulated()) {
        const std::vector<double> naive = naive_sync(v, kRate, kSyncSkip + kSyncLength);
        const Periodic p = periodic(v, kRate);
        row.naive = figures(p, std::span<const double>(naive).subspan(kSyncSkip, kSyncLength),
                            static_cast<double>(kSyncSkip) * p.step, kRate);
    }
    return row;
}

std::vector<Row> measure(const std::vector<SyncVoice> &voices)
{
    const auto recordings = render_sync(voices, kSyncSkip + kSyncLength, kRate);
    std::vector<Row> out;
    for (std::size_t first = 0; first < voices.size(); first += kParallel) {
        std::vector<std::future<Row>> rows;
        for (std::size_t i = first; i < std::min(voices.size(), first + kParallel); ++i)
            rows.push_back(
                std::async(std::launch::async, read_row, std::cref(voices[i]), std::span<const float>(recordings[i])));
        for (auto &r : rows)
            out.push_back(r.get());
    }
    return out;
}

// Ratios from 1 to 8 in steps of 1/16.
void print_sweep()
{
    // The saw at every master, then the square and the triangle at 440 Hz.
    std::vector<std::pair<const char *, double>> series;
    for (const double hz : kSyncMasters)
        series.emplace_back("saw", hz);
    series.emplace_back("square", 440);
    series.emplace_back("triangle", 440);
    std::vector<SyncVoice> voices;
    for (const auto &[wave, hz] : series)
        for (int i = 16; i <= 128; ++i)
            voices.push_back({wave, hz, i / 16.0});
    const std::vector<Row> rows = measure(voices);
    std::printf("# ratio");
    for (const auto &[wave, hz] : series)
        std::printf("\t\"ondavi~ %s %g Hz\"\t\"naive %s %g Hz\"", wave, hz, wave, hz);
    std::printf("\n");
    const std::size_t per_series = rows.size() / series.size();
    for (std::size_t i = 0; i < per_series; ++i) {
        std::printf("%g", rows[i].voice.ratio);
        for (std::size_t m = 0; m < series.size(); ++m) {
            const Row &r = rows[m * per_series + i];
            std::printf("\t%.1f\t%.1f", r.object.alias_db, r.naive.alias_db);
        }
        std::printf("\n");
    }
}

// One Markdown table: what each voice is (the columns `what` names and
// `describe` fills), its figures, and those of its naive sync if asked for.
void print_rows(const std::vector<Row> &rows, const char *what, std::string (*describe)(const SyncVoice &), bool naive)
{
    std::printf("| waveform | %s | alias | strongest @ Hz | worst level (harmonic) | off 1 dB | 1 dB edge | error "
                "| offset |%s\n",
                what, naive ? " naive alias | naive strongest |" : "");
    const int columns = 9 + static_cast<int>(std::count(what, what + std::strlen(what), '|')) + (naive ? 2 : 0);
    for (int c = 0; c < columns; ++c)
        std::printf("|---");
    std::printf("|\n");
    for (const Row &r : rows) {
        const SyncFigures &f = r.object;
        std::printf("| %s | %s | %.1f | %.1f @ %.0f | %.4f dB (%u) | %u / %u | %.3f | %.1f | %.4f |",
                    r.voice.wave.c_str(), describe(r.voice).c_str(), f.alias_db, f.strongest.db, f.strongest.hz,
                    f.worst_db, f.worst_k, f.off_1db, f.compared, f.flat_hz / (kRate / 2), f.error_db, f.phase_error);
        if (naive)
            std::printf(" %.1f | %.1f |", r.naive.alias_db, r.naive.strongest.db);
        std::printf("\n");
    }
}

// A formatted cell; the compiler checks the arguments against the format.
[[gnu::format(printf, 1, 2)]] std::string text(const char *format, ...)
{
    char out[96];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(out, sizeof out, format, args);
    va_end(args);
    return out;
}

std::string synced(const SyncVoice &v) { return text("%g Hz | %g", v.hz, v.ratio); }
std::string modulated(const SyncVoice &v) { return text("%g Hz | 1/%u | %g", v.hz, v.divide, v.depth); }
std::string both(const SyncVoice &v) { return text("%g Hz | %g | %g", v.hz, v.ratio, v.depth); }
std::string swung(const SyncVoice &v)
{
    return text("%g Hz | %g | %g to %g", v.hz, v.ratio, v.width - v.swing, v.width + v.swing);
}

void print_table()
{
    std::vector<SyncVoice> synced_voices = synced_points();
    for (const double hz : kSyncMasters)
        for (const char *wave : {"rsaw", "sawtriangle", "pulse"})
            for (const double r : kEdgeRatios)
                synced_voices.push_back({wave, hz, r});
    for (const SyncVoice &v : on_sample_points())
        synced_voices.push_back(v);
    for (const SyncVoice &v : backwards_points())
        if (v.driven)
            synced_voices.push_back(v);
    std::vector<SyncVoice> modulated_voices = modulated_points();
    for (const double hz : {110.0, 440.0}) {
        modulated_voices.push_back({"triangle", hz, 0, 2, 0.25});
        modulated_voices.push_back({"sawtriangle", hz, 0, 2, 0.25});
    }
    for (const SyncVoice &v : modulated_points())
        if (v.hz == 440)
            modulated_voices.push_back({v.wave, 1234, 0, v.divide, v.depth});
    modulated_voices.push_back({"triangle", 1234, 0, 2, 0.25});
    print_rows(measure(synced_voices), "master | ratio", synced, true);
    std::printf("\n");
    print_rows(measure(modulated_voices), "carrier | modulator | depth", modulated, false);
    std::printf("\n");
    std::vector<SyncVoice> both_voices = both_points();
    for (const double r : {1.5, 2.37, 3.9})
        for (const double depth : {0.05, 0.25})
            both_voices.push_back({"saw", 1234, r, 1, depth});
    print_rows(measure(both_voices), "master | ratio | depth", both, false);
    std::printf("\n");
    print_rows(measure(swung_points()), "master | ratio | width", swung, false);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "sweep") == 0) {
        print_sweep();
    } else if (argc == 2 && std::strcmp(argv[1], "table") == 0) {
        print_table();
    } else {
        std::fprintf(stderr, "usage: %s sweep|table\n", argv[0]);
        return 2;
    }
    return 0;
}
