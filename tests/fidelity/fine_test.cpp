// The fine table set's promise, measured on tones rendered by the real Pd:
// the low notes as clean as the high ones, in exact and approximate mode,
// at 44.1 kHz and at the higher rates that put as many harmonics into
// higher notes.  Each case is rendered with and without -fine; the fine one
// must keep everything but the wanted harmonics below the case's level, and
// the one without the option must not, so that the option is seen to be
// what makes the difference.
#include "cases.h"
#include "render.h"
#include "voice_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <map>
#include <string>
#include <vector>

namespace fidelity {
namespace {

struct Measured {
    double fine_db;
    double banks_db;
};

std::string name(const FineCase &c, bool approximate)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s%s at %g Hz, %g kHz", c.wave, approximate ? " approx" : "", c.hz,
                  c.rate / 1000);
    return text;
}

// Every case in both modes, with and without the option: one Pd run per
// sample rate, the runs in parallel.
const std::map<std::string, Measured> &measured()
{
    static const std::map<std::string, Measured> all = [] {
        std::vector<double> rates;
        for (const FineCase &c : kFineCases)
            if (std::find(rates.begin(), rates.end(), c.rate) == rates.end())
                rates.push_back(c.rate);
        std::vector<std::future<std::map<std::string, Measured>>> runs;
        for (const double rate : rates)
            runs.push_back(std::async(std::launch::async, [rate] {
                std::vector<Voice> voices;
                std::vector<const FineCase *> of;
                std::size_t length = 0;
                for (const FineCase &c : kFineCases) {
                    if (c.rate != rate)
                        continue;
                    for (const bool approximate : {false, true})
                        for (const bool fine : {true, false}) {
                            Voice v{c.wave, c.hz, approximate};
                            v.fine = fine;
                            voices.push_back(v);
                            of.push_back(&c);
                        }
                    length = std::max(length, analysis_length(c.hz, rate));
                }
                const auto recordings = render(voices, length, rate);
                std::map<std::string, Measured> out;
                for (std::size_t i = 0; i < voices.size(); i += 2)
                    out[name(*of[i], voices[i].approximate)] = {
                        read_voice(voices[i], recordings[i], rate).residual_db,
                        read_voice(voices[i + 1], recordings[i + 1], rate).residual_db};
                return out;
            }));
        std::map<std::string, Measured> out;
        for (auto &run : runs)
            out.merge(run.get());
        return out;
    }();
    return all;
}

TEST(FidelityFine, LowNotesAreAsCleanAsPromised)
{
    for (const FineCase &c : kFineCases)
        for (const bool approximate : {false, true}) {
            const Measured &m = measured().at(name(c, approximate));
            EXPECT_LE(m.fine_db, c.limit_db) << name(c, approximate) << ", fine";
            // Without the option the banks stay at least 10 dB above the
            // promise (at 220 Hz, where they come within 2 dB of it, 1).
            EXPECT_GT(m.banks_db, c.limit_db + (c.hz < 200 ? 10 : 1)) << name(c, approximate) << ", without -fine";
        }
}

}  // namespace
}  // namespace fidelity
