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

// The low notes the fine table set is for, with the level of everything but
// the wanted harmonics (dB re their energy) it keeps them below, in exact
// and approximate mode alike.  At 96 and 192 kHz the same harmonic counts
// come at higher pitches: a 55 Hz saw at 96 kHz has 872, about as many as a
// 25 Hz one at 44.1 kHz (881).
struct FineCase {
    const char *wave;
    double hz;
    double rate;
    double limit_db;
};
inline constexpr FineCase kFineCases[] = {
    {"saw", 31, 44100, -110},      {"saw", 41, 44100, -120},  {"saw", 55, 44100, -120},    {"saw", 73, 44100, -120},
    {"saw", 110, 44100, -120},     {"saw", 220, 44100, -120}, {"square", 41, 44100, -115}, {"pulse", 55, 44100, -115},
    {"triangle", 31, 44100, -130}, {"saw", 55, 96000, -110},  {"saw", 110, 192000, -110},
};

}  // namespace fidelity
