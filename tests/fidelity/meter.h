// A spectral fidelity meter for steady periodic tones.
//
// It answers one question: of the energy in a recorded tone, how much is not
// a wanted harmonic of its own fundamental?  That remainder is what aliasing
// (harmonics folded back from above the Nyquist limit), table interpolation
// error and rounding noise add to an ideal band-limited waveform.
//
// The tone is windowed with a 7-term Blackman-Harris window, whose side lobes
// lie near -180 dB: far enough down that the leakage of the strong low
// harmonics does not mask what is being measured.  (A rectangular window is
// useless here: the single-precision phase increment puts every pitch a small
// fraction of a hertz off the nominal one, off the FFT bins, and the
// rectangular leakage then swamps the aliases.)  The actual fundamental is
// estimated from the spectrum itself, the main lobe around each wanted
// harmonic is set aside, and everything else is the residual.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <vector>

namespace fidelity {

// Half-width of the window's main lobe, in bins.  A K-term cosine-sum window
// has its first zero K bins from the centre; one bin more absorbs the error
// of the fundamental estimate multiplied by the harmonic number.
inline constexpr int kLobeBins = 8;

// The 7-term Blackman-Harris window of length n (periodic form).
std::vector<double> blackman_harris7(std::size_t n);

struct Component {
    double hz = 0;     // centre frequency, interpolated between bins
    double db = -400;  // energy re the wanted harmonics' energy
};

struct Reading {
    double f0 = 0;                  // estimated fundamental, Hz
    unsigned harmonics = 0;         // wanted harmonics below the Nyquist limit
    double residual_db = -400;      // all residual energy re the wanted energy
    Component strongest;            // strongest residual component
    std::vector<double> amplitude;  // [k]: peak amplitude of harmonic k (k >= 1)

    // Residual energy with frequency in [lo, hi) Hz, re the wanted energy.
    double band_db(double lo, double hi) const;
    // Strongest residual component with frequency in [lo, hi) Hz.
    Component strongest_in(double lo, double hi) const;

    // Internals kept for the band queries.
    double bin_hz = 0;
    double wanted_energy = 0;
    std::vector<double> residual;  // per-bin power, 0 inside excluded lobes
};

struct Tone {
    double sample_rate;
    double nominal_hz;  // where to look for the fundamental (within 1 %)
    // Harmonics 1..wanted_max are wanted (those below the Nyquist limit);
    // any harmonic above it counts as residual, as if it were an alias.
    unsigned wanted_max = std::numeric_limits<unsigned>::max();
    // The fundamental is nominal_hz exactly, not estimated: for a tone whose
    // frequency is known to the bit and whose fundamental may be missing
    // (a slave synced at ratio 2 has no odd harmonics of its master).
    bool known = false;
};

Reading measure(std::span<const double> samples, const Tone &tone);
Reading measure(std::span<const float> samples, const Tone &tone);

// How far a recording is from its ideal, phase included: the energy of
// samples - ideal with frequency below `hi` Hz, re the ideal's energy away
// from DC, both windowed as measure() windows.  The two must be aligned in
// time (any constant latency taken out) and of equal length.
double difference_db(std::span<const double> samples, std::span<const double> ideal, double sample_rate, double hi);

// Energy ratio in dB, with a floor instead of -inf for an empty residual.
double to_db(double ratio);

}  // namespace fidelity
