// The tones whose figures the fidelity tests hold and docs/fidelity.md
// shows, shared by the tests and by the tool that measures the figures.
#pragma once

namespace fidelity {

inline constexpr double kRate = 44100;
inline const char *const kWaves[] = {"saw", "rsaw", "square", "triangle", "sawtriangle", "pulse"};

// Pitches that do not divide 44100 Hz, from the bass to the top octave.
inline constexpr double kHeldPitches[] = {31, 41, 73, 110, 1234, 4321, 9876};

// Exact voices with this cutoff are checked for anything above it.
inline constexpr double kCutoff = 5000;
inline constexpr double kCutoffPitches[] = {41, 110, 1234};

}  // namespace fidelity
