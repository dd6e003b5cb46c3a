// Synced and phase-modulated voices: what each should be, and the meter's
// figures of what it is.
#pragma once

#include "meter.h"
#include "sync_series.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace fidelity {

// A voice whose output repeats with one period of its master or modulator.
struct SyncVoice {
    std::string wave;
    double hz;            // the master's frequency (sync, both) or the carrier's (phase modulation)
    double ratio = 0;     // sync: the slave's frequency over the master's
    unsigned divide = 0;  // phase modulation: the modulating sine runs at hz / divide (1 with sync)
    double depth = 0;     // phase modulation: its peak, in cycles
    double width = 0.3;   // pulse width, fed by [sig~] (used by "pulse" only)
    double swing = 0;     // pulse width swing about `width`, at the master's frequency (from an array)
    bool driven = true;   // false: nothing connected to the added inlet
    bool synced() const { return ratio != 0; }
    bool modulated() const { return divide != 0; }
};

// The single-precision phase increment of a frequency at a rate, as Pd's
// [phasor~] and ondavi~ form it: hz times the single-precision 1 / rate.
double increment(double hz, double sample_rate);

// A frequency as a patch gives it: rounded to single precision.
double patch_hz(double hz);

// What a voice's output repeats with, and its ideal series.
struct Periodic {
    double step = 0;         // periods per sample
    double f0 = 0;           // Hz
    unsigned harmonics = 0;  // those below the Nyquist limit
    Series ideal;            // the ideal's coefficients, harmonics 0..harmonics
};
Periodic periodic(const SyncVoice &v, double sample_rate);

// The phase-modulation input of a voice: sample n is depth * sin(2 pi u),
// u = n * (carrier increment) / divide, rounded to single precision.
std::vector<float> modulator(const SyncVoice &v, double sample_rate, std::size_t length);

// The width input of a pulse whose width swings: sample n is
// width + swing * sin(2 pi n (master increment)), rounded to single precision.
std::vector<float> width_input(const SyncVoice &v, double sample_rate, std::size_t length);

// The naive synced slave of a voice as a [phasor~]-style oscillator makes it:
// the phase restarts at 0 on the sample where the master's ramp falls, not at
// the instant between samples where it wrapped.  From sample 0, in double
// precision from the single-precision master ramp.
std::vector<double> naive_sync(const SyncVoice &v, double sample_rate, std::size_t length);

struct SyncFigures {
    double alias_db = 0;     // energy not at a harmonic of the period, re the harmonics' energy
    Component strongest;     // strongest such component, its level re the fundamental (if any)
    double worst_db = 0;     // largest level difference to the ideal, below 0.75 of the Nyquist limit
    unsigned worst_k = 0;    // at that harmonic
    unsigned compared = 0;   // harmonics below 0.9 of the Nyquist limit, above the level floor
    unsigned off_1db = 0;    // of those, how many are more than 1 dB off the ideal
    double flat_hz = 0;      // every compared harmonic below this frequency is within 1 dB
    double error_db = -400;  // energy of the difference to the ideal below 0.75 of the Nyquist limit
    double phase_error = 0;  // the same difference, as a time offset in samples (fitted to the phases)
};

// Harmonics weaker than this, re the ideal's whole energy, are left out of
// the level comparison: a 0.1 dB error there is below -100 dB, which the
// error energy holds.
inline constexpr double kLevelFloorDb = -60;

// The figures of samples that should be the ideal at periods
// (first + n * p.step): first is the phase of the first sample analysed,
// the latency already taken out.
SyncFigures figures(const Periodic &p, std::span<const double> samples, double first, double sample_rate);

}  // namespace fidelity
