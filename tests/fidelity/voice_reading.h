// What a rendered voice should contain, and the meter's reading of it.
#pragma once

#include "meter.h"
#include "render.h"

#include <span>
#include <string>

namespace fidelity {

// The harmonics the object promises for a voice at a sample rate.  Exact
// mode: N = limit / frequency, truncated, capped at 1104, where the limit is
// the cutoff or, when that is 0, the Nyquist limit less 1 Hz, each step in
// single precision as the signal routine takes it.  Approximate mode: the
// table with the most harmonics not above N, never fewer than 8, never more
// than 1104.  [phasor~]: everything (it is not band-limited at all).
unsigned promised_harmonics(const Voice &v, double sample_rate);

// The meter's reading of a voice's recording, with the promised harmonics as
// the wanted ones: any harmonic beyond them below the Nyquist limit, and any
// harmonic folded back from above it, is residual.
Reading read_voice(const Voice &v, std::span<const float> samples, double sample_rate);

// "saw", "saw approx", "saw approx fine", "phasor": the label the tables and
// the plot use.
std::string label(const Voice &v);

}  // namespace fidelity
