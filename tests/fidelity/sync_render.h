// Synced and phase-modulated voices rendered by the real Pd:
// [phasor~ master] into the sync inlet of [ondavi~ -sync WAVE SLAVE], or the
// modulating sine, played from an array, into the phase inlet of
// [ondavi~ -pm WAVE CARRIER], or both into [ondavi~ -sync -pm WAVE SLAVE].
#pragma once

#include "sync_reading.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace fidelity {

// The creation text of a voice's ondavi~.
std::string sync_source_text(const SyncVoice &v);

// The first `length` samples of every voice, each from its first block,
// in blocks of `block` samples.
std::vector<std::vector<float>> render_sync(const std::vector<SyncVoice> &voices, std::size_t length,
                                            double sample_rate, int block = 64);

// The figures of a voice's recording (from sample 0) over `length` samples
// from sample `skip` on, against the ideal delayed by `latency` samples.
SyncFigures read_sync(const SyncVoice &v, std::span<const float> recording, double sample_rate, double latency,
                      std::size_t skip, std::size_t length);

}  // namespace fidelity
