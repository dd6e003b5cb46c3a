// Steady tones rendered by the real Pd through the end-to-end rig: many
// voices in one patch, each recorded as a channel of the rig's WAV file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace fidelity {

struct Voice {
    std::string wave;  // an ondavi~ waveform name, or "phasor" for Pd's [phasor~]
    double hz;
    bool approximate = false;
    double cutoff = 0;   // creation argument; 0 follows the Nyquist limit
    double width = 0.3;  // pulse width, fed by [sig~] (used by "pulse" only)
    bool fine = false;   // created with -fine: the fine table set
};

// Samples a tone at `hz` is analysed over: one second, two below 40 Hz, so
// that neighbouring harmonics stay 40 bins apart, well clear of the window's
// 8-bin main lobes.
std::size_t analysis_length(double hz, double sample_rate);

// The first `length` samples of every voice, each voice starting at phase 0
// on the first block.  Throws when Pd fails or reports an error.
std::vector<std::vector<float>> render(const std::vector<Voice> &voices, std::size_t length, double sample_rate);

}  // namespace fidelity
