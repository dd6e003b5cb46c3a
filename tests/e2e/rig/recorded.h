// What [tabwrite~] makes of a sample.
//
// [tabwrite~] stores 0 for every sample that Pd's PD_BIGORSMALL flags: a
// binary exponent outside [-63, 64] (measured: 2^64 is kept, 2^65 and 2^-64
// are not), which takes in -0, denormals, infinities and NaNs.  Expected
// values pass through the same mapping before they are compared with a
// recording.
#pragma once

#include <m_pd.h>

#include <span>
#include <vector>

namespace pdrig {

inline float as_recorded(float f) { return PD_BIGORSMALL(f) ? 0.0f : f; }

inline std::vector<float> as_recorded(std::span<const float> samples)
{
    std::vector<float> out(samples.begin(), samples.end());
    for (float &f : out)
        f = as_recorded(f);
    return out;
}

}  // namespace pdrig
