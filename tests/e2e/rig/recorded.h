// What [tabwrite~] makes of a sample, in the host the tests run in.
//
// Pd's [tabwrite~] stores 0 for every sample that Pd's PD_BIGORSMALL flags:
// a binary exponent outside [-63, 64] (measured: 2^64 is kept, 2^65 and
// 2^-64 are not), which takes in -0, denormals, infinities and NaNs.  Pd
// has that test only where its m_pd.h names the processor: x86 and 32-bit
// ARM, and 64-bit ARM from Pd 0.54 on.  Pd 0.53 for arm64 stores every
// sample as it is.  Pd64 applies the test to its doubles (exponent outside
// (-512, 512)): of the floats the object plays, only +-0, infinities and
// NaNs are stored as 0.  The rig asks the host which it does, once, and
// expected values pass through the same mapping before they are compared
// with a recording.
#pragma once

#include "pd_process.h"

#include <span>
#include <vector>

namespace pdrig {

enum class Storing { big_or_small_as_zero, double_big_or_small_as_zero, every_sample_as_is };

// What this host's [tabwrite~] does, found by playing and recording three
// samples in it (once per host in a process).
Storing storing_of(const Host &host);

float as_recorded(float f, Storing storing);

// As the host of Host::from_build() records them.
float as_recorded(float f);
std::vector<float> as_recorded(std::span<const float> samples);

}  // namespace pdrig
