/*
 * Works out how many harmonics a voice should hold and passes that count, with the trimmed
 * recording, to the meter.
 */
#include "voice_reading.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fidelity {

namespace {

constexpr unsigned kMaxHarmonics = 1104;
constexpr unsigned kStep = 8;

unsigned exact_count(const Voice &v, double sample_rate)
{
    const float sr = static_cast<float>(sample_rate);
    const float nyquist = sr * 0.5f - 1.0f;
    const float limit = v.cutoff != 0 ? static_cast<float>(v.cutoff) : nyquist;
    const float q = limit / static_cast<float>(v.hz);
    // Capped while still a double: a tiny or zero frequency gives a huge or infinite quotient,
    // which the cast could not represent.
    return static_cast<unsigned>(std::fmin(std::trunc(static_cast<double>(q)), kMaxHarmonics));
}

}  // namespace

unsigned promised_harmonics(const Voice &v, double sample_rate)
{
    if (v.wave == "phasor")
        return std::numeric_limits<unsigned>::max();
    const unsigned n = exact_count(v, sample_rate);
    if (!v.approximate)
        return n;
    // With no cutoff, 440 Hz at 44100 gives n = 50, so 6 * 8 = 48; n = 5 divides to 0 and is
    // raised to 8.
    return std::clamp(n / kStep, 1u, kMaxHarmonics / kStep) * kStep;
}

Reading read_voice(const Voice &v, std::span<const float> samples, double sample_rate)
{
    // A recording shorter than the analysis length is read whole, since first() must not exceed
    // the span.
    const std::size_t length = std::min(samples.size(), analysis_length(v.hz, sample_rate));
    return measure(samples.first(length), {sample_rate, v.hz, promised_harmonics(v, sample_rate)});
}

std::string label(const Voice &v) { return v.wave + (v.approximate ? " approx" : "") + (v.fine ? " fine" : ""); }

}  // namespace fidelity
