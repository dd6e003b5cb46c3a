// The synced and phase-modulated voices whose figures the fidelity tests
// hold and the fidelity document shows, with the targets they are held to.
#pragma once

#include "sync_reading.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace fidelity {

// Samples dropped before the analysis, where the band-limited residuals of
// the first sample's start still ring, and samples analysed: 2 s, so that a
// harmonic of 110 Hz and the nearest component folded back from above the
// Nyquist limit (11 Hz away: 44100 / 110 = 400.9) lie 22 bins apart.
inline constexpr std::size_t kSyncSkip = 1024;
inline constexpr std::size_t kSyncLength = 88200;

// The object's constant latency in the sync and phase-modulation modes, in
// samples: its band-limited residuals are linear-phase kernels centred this
// far behind the instant of each jump.
inline constexpr double kSyncLatency = 32;

inline constexpr double kSyncMasters[] = {110, 440, 1234};
inline constexpr double kSawRatios[] = {1.5, 2.37, 3.9, 7.13};
inline constexpr double kEdgeRatios[] = {2.37, 7.13};  // square and triangle

// The synced points: the saw at every ratio, square and triangle at two.
inline std::vector<SyncVoice> synced_points()
{
    std::vector<SyncVoice> out;
    for (const double hz : kSyncMasters) {
        for (const double r : kSawRatios)
            out.push_back({"saw", hz, r});
        for (const char *wave : {"square", "triangle"})
            for (const double r : kEdgeRatios)
                out.push_back({wave, hz, r});
    }
    return out;
}

// Phase modulation by a sine at the carrier / divide, depth up to a quarter
// cycle: at divide 1 and depth 1/4 the read phase runs backwards for part of
// each cycle (2 pi / 4 > 1).
inline std::vector<SyncVoice> modulated_points()
{
    std::vector<SyncVoice> out;
    for (const double hz : {110.0, 440.0}) {
        out.push_back({"saw", hz, 0, 1, 0.25});
        out.push_back({"saw", hz, 0, 2, 0.25});
        out.push_back({"saw", hz, 0, 3, 0.1});
        out.push_back({"square", hz, 0, 2, 0.25});
        out.push_back({"triangle", hz, 0, 1, 0.25});
    }
    return out;
}

// Both flags, the modulating sine at the master's frequency, up to 440 Hz.
// (At 1234 Hz the pair is not yet as clean as either alone: the figures
// are in the fidelity document.)
inline std::vector<SyncVoice> both_points()
{
    return {{"saw", 440, 2.37, 1, 0.1}, {"square", 110, 3.9, 1, 0.25}, {"saw", 440, 1.5, 1, 0.25}};
}

// Every event exactly on a sample: a master of 44100 / 128 Hz, whose
// increment is exactly 2^-7, so that it wraps on every 128th sample, and
// slaves at whole ratios whose jumps and corners fall on samples too (at
// ratio 2 the slave's own wrap coincides with the reset).  Every folded
// component lands on a harmonic there, where the alias figure cannot see it:
// the level and error figures hold these points.
inline constexpr double kOnSampleMaster = 44100.0 / 128;
inline std::vector<SyncVoice> on_sample_points()
{
    return {{"saw", kOnSampleMaster, 2},
            {"square", kOnSampleMaster, 2},
            {"triangle", kOnSampleMaster, 2},
            {"saw", kOnSampleMaster, 4},
            {.wave = "pulse", .hz = kOnSampleMaster, .ratio = 2, .width = 0.25}};
}

// Negative slave frequencies: the slave runs backwards from each restart,
// alone or synced.
inline std::vector<SyncVoice> backwards_points()
{
    return {{"saw", 440, -2.37},
            {"triangle", 110, -3.9},
            {"square", 1234, -1.5},
            {.wave = "saw", .hz = 440, .ratio = -1, .driven = false}};
}

// The synced pulse with its width swinging from 0.3 to 0.7 and back once
// per master period, both its edges moving.
inline std::vector<SyncVoice> swung_points()
{
    std::vector<SyncVoice> out;
    for (const auto &[hz, ratio] : {std::pair{110.0, 2.37}, {440.0, 3.9}, {1234.0, 1.5}})
        out.push_back({.wave = "pulse", .hz = hz, .ratio = ratio, .width = 0.5, .swing = 0.2});
    return out;
}

// Nothing connected to the added inlet: the oscillator runs free, its ideal
// the plain waveform (a sync at ratio 1, or a modulation of depth 0), as
// late as when something is connected.
inline std::vector<SyncVoice> undriven_points()
{
    std::vector<SyncVoice> out;
    for (const char *wave : {"saw", "triangle", "pulse"}) {
        out.push_back({.wave = wave, .hz = 440, .ratio = 1, .driven = false});
        out.push_back({.wave = wave, .hz = 1234, .divide = 1, .depth = 0, .driven = false});
    }
    return out;
}

// The targets: up to 440 Hz and at 1234 Hz.
struct SyncTarget {
    double alias_db;      // energy off the harmonics
    double strongest_db;  // strongest component off them, re the fundamental
};
inline SyncTarget sync_target(double hz) { return hz <= 440 ? SyncTarget{-90, -70} : SyncTarget{-85, -65}; }
inline constexpr double kLevelDb = 0.1;  // every harmonic below 0.75 Nyquist
inline constexpr double kErrorDb = -85;  // difference to the ideal below 0.75 Nyquist
inline constexpr double kModulatedAliasDb = -90;

// Nearly all harmonics below 0.9 Nyquist within 1 dB: all but one in
// twenty, and never fewer than all but one (at 1234 Hz there are sixteen).
inline unsigned allowed_off_1db(unsigned compared) { return std::max(1u, compared / 20); }

}  // namespace fidelity
