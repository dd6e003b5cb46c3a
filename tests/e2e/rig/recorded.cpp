/*
 * Predicts the value a recording will hold for a given sample, by finding out how the host stores
 * extreme floats. probe() plays three telling samples through a real Pd and matches the result
 * against the known behaviours; storing_of() caches the answer per host, and as_recorded() applies
 * it to expected values.
 */
#include "recorded.h"

#include "scaffold.h"

#include <bit>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace pdrig {

namespace {

// Pd's PD_BIGORSMALL for single precision: bits 29 and 30 of the float
// alike, i.e. the exponent outside (-64, 64).
bool big_or_small(float f)
{
    // The shift brings bit 30 down onto bit 29. 1.0f has exponent field 127, 01111111, whose top
    // two bits differ, so it is kept; 2^-64 has 63, 00111111, and is flagged.
    const uint32_t u = std::bit_cast<uint32_t>(f);
    return (u & 0x20000000u) == ((u >> 1) & 0x20000000u);
}

// The same for double precision, bits 29 and 30 of the upper word: of the
// floats, those with exponent field 0 or 255.
bool double_big_or_small(float f)
{
    // Widening gives 2^-64 the exponent field 959, 01110111111, so it is kept here. Denormal
    // floats become normal doubles and are kept too.
    const uint64_t u = std::bit_cast<uint64_t>(static_cast<double>(f));
    const uint32_t high = static_cast<uint32_t>(u >> 32);
    return (high & 0x20000000u) == ((high >> 1) & 0x20000000u);
}

Storing probe(const Host &host)
{
    // 2^-64 separates the single precision test from the double one, -0 separates both from plain
    // storing, and 1 shows that the signal arrived.
    const std::vector<float> in{0x1p-64f, -0.0f, 1.0f};
    Scaffold s(64);
    s.record(s.input(in));
    WorkDir dir;
    const Output out = s.run(host, dir, 44100);
    if (out.recordings.size() == 1) {
        std::vector<float> got = out.recordings[0];
        // Cuts a longer recording to the samples played; a shorter one is padded with zeros and
        // fails on the final 1.
        got.resize(in.size());
        auto same = [&](std::vector<float> want) {
            // Compared as bits, because == would take -0 and 0 as equal.
            for (size_t i = 0; i < in.size(); ++i)
                if (std::bit_cast<uint32_t>(got[i]) != std::bit_cast<uint32_t>(want[i]))
                    return false;
            return true;
        };
        if (same({0.0f, 0.0f, 1.0f}))
            return Storing::big_or_small_as_zero;
        if (same({0x1p-64f, 0.0f, 1.0f}))
            return Storing::double_big_or_small_as_zero;
        if (same(in))
            return Storing::every_sample_as_is;
    }
    // Keeps the directory named in the message from being removed as the exception unwinds.
    dir.keep();
    throw std::runtime_error("the host's [tabwrite~] stores neither as Pd does; see " + dir.path().string());
}

}  // namespace

Storing storing_of(const Host &host)
{
    static std::mutex lock;
    static std::map<std::vector<std::string>, Storing> known;
    std::vector<std::string> key = host.pd;
    key.push_back(host.module_dir);
    // Held during the probe as well, so threads asking at once start a single Pd. If the probe
    // throws, nothing is cached and the next call tries again.
    std::lock_guard<std::mutex> guard(lock);
    auto it = known.find(key);
    if (it == known.end())
        it = known.emplace(key, probe(host)).first;
    return it->second;
}

float as_recorded(float f, Storing storing)
{
    switch (storing) {
    case Storing::big_or_small_as_zero:
        return big_or_small(f) ? 0.0f : f;
    case Storing::double_big_or_small_as_zero:
        return double_big_or_small(f) ? 0.0f : f;
    case Storing::every_sample_as_is:
        break;
    }
    return f;
}

float as_recorded(float f) { return as_recorded(f, storing_of(Host::from_build())); }

std::vector<float> as_recorded(std::span<const float> samples)
{
    // Looked up once, ahead of the loop, to avoid building a Host and taking the lock for each
    // sample.
    const Storing storing = storing_of(Host::from_build());
    std::vector<float> out(samples.begin(), samples.end());
    for (float &f : out)
        f = as_recorded(f, storing);
    return out;
}

}  // namespace pdrig
