// Input signals shared by the end-to-end scenarios.
#pragma once

#include <vector>

namespace e2e {

// n samples of one value.
std::vector<float> constant(int n, float value);
// An exponential sweep from `from` to `to` Hz over n samples.
std::vector<float> sweep(int n, double from, double to);
// A straight line from `from` to `to` over n samples.
std::vector<float> ramp(int n, double from, double to);
// Frequencies that stop and restart the phase: positive stretches broken by
// 0, negative, NaN and infinite ones, a frequency of 10^-6 Hz (the maximum
// count), one above the Nyquist limit, stretches that end mid-block, and a
// block whose last samples are 0 so that the next block starts at phase 0.
std::vector<float> stop_and_go(int n);

// Pulse widths from -3 to 4 with NaN and infinities strewn in.
std::vector<float> wild_widths(int n);

}  // namespace e2e
