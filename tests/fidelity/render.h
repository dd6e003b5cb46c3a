// Steady tones rendered by the real Pd through the end-to-end rig: many
// voices in one patch, each recorded as a channel of the rig's WAV file.
#pragma once

#include "pd_rig.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace fidelity {

struct Voice {
    std::string wave;  // an ondavi~ waveform name, or "phasor" for Pd's [phasor~]
    double hz;
    bool approximate = false;
    double cutoff = 0;   // creation argument; 0 follows the Nyquist limit
    double width = 0.3;  // pulse width, fed by [sig~] (used by "pulse" only)
};

// Samples a tone at `hz` is analysed over: one second, two below 40 Hz, so
// that neighbouring harmonics stay 40 bins apart, well clear of the window's
// 8-bin main lobes.
std::size_t analysis_length(double hz, double sample_rate);

// The first `length` samples of every voice, each voice starting at phase 0
// on the first block.  Throws when Pd fails or reports an error.
std::vector<std::vector<float>> render(const std::vector<Voice> &voices, std::size_t length, double sample_rate);

// Renders `count` voices of `length` samples, at most 64 to a Pd run (as
// many as [soundfiler] writes to one file), the runs in parallel, in blocks
// of `block` samples: add puts voice i into its run's patch and returns the
// box whose outlet 0 is recorded.
using VoiceBuilder = std::function<int(pdrig::Scaffold &, std::size_t)>;
std::vector<std::vector<float>> render_voices(std::size_t count, std::size_t length, double sample_rate,
                                              const VoiceBuilder &add, int block = 64);

// Runs a patch in the real Pd and returns its recordings; throws when Pd
// fails, reports an error, or writes another number of recordings.
pdrig::Channels run_checked(const pdrig::Scaffold &scaffold, std::size_t recordings, int sample_rate);

// A number as a patch gives it to Pd, to nine significant digits (every
// single-precision value reads back exactly).
std::string number(double v);

}  // namespace fidelity
