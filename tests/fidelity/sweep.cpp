// Prints the fidelity figures of every waveform, exact and approximate, and
// of Pd's [phasor~], measured on tones rendered by the real Pd.
//
//   ondavi_fidelity_sweep sweep   alias-plus-noise level (dB re the wanted
//                                 harmonics) at log-spaced pitches from 20 Hz
//                                 to 15 kHz, one column per waveform: the
//                                 data of scripts/fidelity-plot.sh
//   ondavi_fidelity_sweep table   residual and strongest residual component
//                                 at the pitches the tests hold, as Markdown
//   ondavi_fidelity_sweep held    the same figures as the initialiser lines
//                                 of fidelity_held.inc, which the tests hold
//   ondavi_fidelity_sweep above   the figures above the cutoff of exact
//                                 voices, the lines of fidelity_above.inc
//   ondavi_fidelity_sweep fine    the low notes of the fine table set, on the
//                                 banks and on the fine set, as Markdown
#include "cases.h"
#include "render.h"
#include "voice_reading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <vector>

namespace {

using fidelity::kRate;
using fidelity::kWaves;
using fidelity::Voice;

// Each waveform in each mode, then [phasor~], then each waveform in each
// mode on the fine table set.
std::vector<Voice> variants()
{
    std::vector<Voice> out;
    for (const char *w : kWaves) {
        out.push_back({w, 0, false});
        out.push_back({w, 0, true});
    }
    out.push_back({"phasor", 0});
    for (const char *w : kWaves)
        for (const bool approximate : {false, true}) {
            Voice v{w, 0, approximate};
            v.fine = true;
            out.push_back(v);
        }
    return out;
}

// Distance from v to the nearest integer.
double off_integer(double v) { return std::abs(v - std::round(v)); }

// Whether the components folded up to 8 times land at least two main lobes
// (16 bins) away from every harmonic.  A component folded m times lies at
// m * rate - k * hz, that is hz * off_integer(m * rate / hz) from the nearest
// harmonic, where the meter could not tell it from the harmonic.
bool clear_of_harmonics(double hz)
{
    const double bin = kRate / static_cast<double>(fidelity::analysis_length(hz, kRate));
    for (int m = 1; m <= 8; ++m)
        if (hz * off_integer(m * kRate / hz) < 16 * bin)
            return false;
    return true;
}

// `hz` itself when it is clear of its harmonics, else the nearest pitch with
// rate / pitch = n + g, g the golden section 0.382 or 0.618, whose multiples
// stay as far from integers as any number's do.  A pitch that divides the
// rate (20 Hz at 44.1 kHz) would put every alias on a harmonic.
double clear_pitch(double hz)
{
    if (clear_of_harmonics(hz))
        return hz;
    double best = 0;
    for (double g : {0.381966, 0.618034}) {
        const double f = kRate / (std::round(kRate / hz - g) + g);
        if (best == 0 || std::abs(f - hz) < std::abs(best - hz))
            best = f;
    }
    return best;
}

// Whether every phase the object computes at `hz` is a float as it is: the
// running phase advances by the single-precision increment hz * (1 / rate)
// and is rounded to single precision for the table read.  When the increment
// happens to be a multiple of 2^-24, that rounding never changes a phase and
// the pitch measures up to 15 dB cleaner than its neighbours (1061.85876 Hz
// at 44.1 kHz): a lucky exception that the sweep steps over.
bool phases_exact(double hz)
{
    const float inc = static_cast<float>(hz) * (1.0f / static_cast<float>(kRate));
    const double scaled = std::ldexp(static_cast<double>(inc), 24);
    return scaled == std::floor(scaled);
}

// 20 Hz to 15 kHz in 60 equal ratios, each moved to a clear pitch nearby
// and off the lucky ones.
std::vector<double> sweep_pitches()
{
    std::vector<double> out;
    const int steps = 60;
    for (int i = 0; i <= steps; ++i) {
        double hz = static_cast<float>(clear_pitch(20 * std::pow(750.0, double(i) / steps)));
        while (phases_exact(hz))
            hz = std::nextafter(static_cast<float>(hz), 1e9f);
        if (out.empty() || hz > out.back())
            out.push_back(hz);
    }
    return out;
}

// The readings of one variant at every pitch, from one Pd run.
std::vector<fidelity::Reading> measure_variant(Voice variant, const std::vector<double> &pitches)
{
    std::vector<Voice> voices;
    std::size_t length = 0;
    for (double hz : pitches) {
        variant.hz = hz;
        voices.push_back(variant);
        length = std::max(length, fidelity::analysis_length(hz, kRate));
    }
    const auto recordings = fidelity::render(voices, length, kRate);
    std::vector<fidelity::Reading> out;
    for (std::size_t i = 0; i < voices.size(); ++i)
        out.push_back(fidelity::read_voice(voices[i], recordings[i], kRate));
    return out;
}

// Every variant at every pitch, the variants' Pd runs in parallel.
std::vector<std::vector<fidelity::Reading>> measure_all(const std::vector<double> &pitches)
{
    std::vector<std::future<std::vector<fidelity::Reading>>> runs;
    for (const Voice &v : variants())
        runs.push_back(std::async(std::launch::async, measure_variant, v, pitches));
    std::vector<std::vector<fidelity::Reading>> out;
    for (auto &r : runs)
        out.push_back(r.get());
    return out;
}

void print_sweep()
{
    const auto pitches = sweep_pitches();
    const auto all = measure_all(pitches);
    std::printf("# hz");
    for (const Voice &v : variants())
        std::printf("\t\"%s\"", fidelity::label(v).c_str());
    std::printf("\n");
    for (std::size_t i = 0; i < pitches.size(); ++i) {
        std::printf("%.9g", pitches[i]);
        for (const auto &readings : all)
            std::printf("\t%.1f", readings[i].residual_db);
        std::printf("\n");
    }
}

void print_table(bool held)
{
    const std::vector<double> pitches(std::begin(fidelity::kHeldPitches), std::end(fidelity::kHeldPitches));
    const auto all = measure_all(pitches);
    const auto vs = variants();
    if (held) {
        for (std::size_t v = 0; v < 2 * std::size(kWaves); ++v)  // neither [phasor~] nor the fine set is held
            for (std::size_t i = 0; i < pitches.size(); ++i)
                std::printf("    {\"%s\", %s, %g, %.1f, %.1f},\n", vs[v].wave.c_str(),
                            vs[v].approximate ? "true" : "false", pitches[i], all[v][i].residual_db,
                            all[v][i].strongest.db);
        return;
    }
    std::printf("| waveform |");
    for (double hz : pitches)
        std::printf(" %g Hz |", hz);
    std::printf("\n|---|");
    for (std::size_t i = 0; i < pitches.size(); ++i)
        std::printf("---|");
    std::printf("\n");
    for (std::size_t v = 0; v < vs.size(); ++v) {
        std::printf("| %s |", fidelity::label(vs[v]).c_str());
        for (const auto &r : all[v])
            std::printf(" %.1f / %.1f @ %.0f |", r.residual_db, r.strongest.db, r.strongest.hz);
        std::printf("\n");
    }
}

void print_above()
{
    std::vector<Voice> voices;
    for (const char *w : kWaves)
        for (double hz : fidelity::kCutoffPitches)
            voices.push_back({w, hz, false, fidelity::kCutoff});
    const auto recordings = fidelity::render(voices, static_cast<std::size_t>(kRate), kRate);
    for (std::size_t i = 0; i < voices.size(); ++i) {
        const auto r = fidelity::read_voice(voices[i], recordings[i], kRate);
        std::printf("    {\"%s\", %g, %.1f, %.1f},\n", voices[i].wave.c_str(), voices[i].hz,
                    r.band_db(fidelity::kCutoff, kRate / 2), r.strongest_in(fidelity::kCutoff, kRate / 2).db);
    }
}

// Each of the fine set's cases in both modes, on the banks and on the fine
// set: one Pd run per sample rate, the runs in parallel.
void print_fine()
{
    std::vector<double> rates;
    for (const auto &c : fidelity::kFineCases)
        if (std::find(rates.begin(), rates.end(), c.rate) == rates.end())
            rates.push_back(c.rate);
    std::vector<std::future<std::vector<std::string>>> runs;
    for (double rate : rates)
        runs.push_back(std::async(std::launch::async, [rate] {
            std::vector<Voice> voices;
            std::size_t length = 0;
            for (const auto &c : fidelity::kFineCases) {
                if (c.rate != rate)
                    continue;
                for (const bool approximate : {false, true})
                    for (const bool fine : {false, true}) {
                        Voice v{c.wave, c.hz, approximate};
                        v.fine = fine;
                        voices.push_back(v);
                    }
                length = std::max(length, fidelity::analysis_length(c.hz, rate));
            }
            const auto recordings = fidelity::render(voices, length, rate);
            std::vector<std::string> rows;
            for (std::size_t i = 0; i < voices.size(); i += 4) {
                char row[256];
                double db[4];
                for (std::size_t j = 0; j < 4; ++j)
                    db[j] = fidelity::read_voice(voices[i + j], recordings[i + j], rate).residual_db;
                std::snprintf(row, sizeof row, "| %s | %g Hz | %g kHz | %.1f | %.1f | %.1f | %.1f |",
                              voices[i].wave.c_str(), voices[i].hz, rate / 1000, db[0], db[1], db[2], db[3]);
                rows.push_back(row);
            }
            return rows;
        }));
    std::printf(
        "| waveform | pitch | rate | exact | exact fine | approx | approx fine |\n|---|---|---|---|---|---|---|\n");
    for (auto &run : runs)
        for (const std::string &row : run.get())
            std::printf("%s\n", row.c_str());
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "sweep") == 0) {
        print_sweep();
    } else if (argc == 2 && std::strcmp(argv[1], "above") == 0) {
        print_above();
    } else if (argc == 2 && std::strcmp(argv[1], "fine") == 0) {
        print_fine();
    } else if (argc == 2 && (std::strcmp(argv[1], "table") == 0 || std::strcmp(argv[1], "held") == 0)) {
        print_table(std::strcmp(argv[1], "held") == 0);
    } else {
        std::fprintf(stderr, "usage: %s sweep|table|held|above|fine\n", argv[0]);
        return 2;
    }
    return 0;
}
