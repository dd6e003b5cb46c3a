// The ideal band-limited output of a synced or phase-modulated oscillator.
//
// A slave whose phase restarts at 0 whenever its master's phase wraps is, in
// continuous time, periodic with the master's period: one master period of
// the naive (not band-limited) slave is its naive shape read at ratio times
// the master's phase.  The ideal band-limited version is that period's
// Fourier series cut below the Nyquist limit.  Phase modulation by a sine at
// an integer fraction of the carrier is periodic the same way, with the
// modulator's period.
//
// Every naive shape is piecewise linear in its phase, so the synced series
// comes in closed form, piece by piece, in double precision.  The modulated
// one is a piecewise smooth function of time: its pieces are found by root
// finding and each is integrated by Gauss-Legendre quadrature, fine enough
// to be exact far below the meter's floor.
#pragma once

#include <complex>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace fidelity {

// One linear piece of a naive shape: value = offset + slope * phase for
// phase in [from, to).
struct Piece {
    double from, to, offset, slope;
};

// The naive shape of an ondavi~ waveform over one cycle [0, 1): "saw" rises
// from -1 to +1, "rsaw" falls, "square" is +1 over the first half, "triangle"
// is 0 at phase 0 and +1 at 1/4, "sawtriangle" is their sum with the rising
// saw, "pulse" is -1 up to phase 1 - width and +1 from there.
std::vector<Piece> naive_shape(std::string_view wave, double width = 0.5);
double naive_value(const std::vector<Piece> &shape, double phase);

// Complex Fourier coefficients c[0..harmonics] of a period-1 signal: the
// signal is c[0] + sum over k of 2 Re(c[k] e^{2 pi i k u}), so harmonic k has
// peak amplitude 2 |c[k]|.
using Series = std::vector<std::complex<double>>;

// One master period of the naive slave synced at `ratio` (slave frequency
// over master frequency): the shape read at phase frac(ratio * u), u the
// master's phase in [0, 1).  In closed form.  A negative ratio is a slave
// running backwards.
Series synced_series(std::string_view wave, double ratio, unsigned harmonics, double width = 0.5);
// The same signal over one master period, as a function of u.
double synced_value(const std::vector<Piece> &shape, double ratio, double u);

// One modulator period of the shape read at phase
// carrier * u + depth * sin(2 pi u), u the modulator's phase in [0, 1).
// A carrier that is not an integer is a slave synced to the modulator at
// that ratio, modulated as well: its phase restarts at 0 as u wraps.
Series modulated_series(std::string_view wave, double carrier, double depth, unsigned harmonics, double width = 0.5);

// One master period of the naive pulse synced at `ratio` whose width moves
// with the master's phase u: width + swing * sin(2 pi u).  Its rising edge
// lies where the slave's phase reaches 1 - width(u); ratio > 2 pi swing, so
// that each slave cycle has one.
Series swung_pulse_series(double ratio, double width, double swing, unsigned harmonics);

// The series of any period-1 signal that is smooth between the given breaks
// (sorted, inside (0, 1)), by Gauss-Legendre quadrature on each piece.
Series integrated_series(const std::function<double(double)> &signal, const std::vector<double> &breaks,
                         unsigned harmonics);

// Mean square over one period, of the whole signal less its mean: the AC
// energy that harmonics 1 to infinity share.
double synced_ac_energy(std::string_view wave, double ratio, double width = 0.5);
// Energy of harmonics first..last, sum of 2 |c[k]|^2 (the mean square of a
// sinusoid of amplitude A is A^2 / 2).
double series_energy(const Series &c, unsigned first, unsigned last);

// `length` samples of the series, sample n at the signal's phase
// first + n * step (in periods), harmonics 1..c.size()-1 and the mean.
std::vector<double> synthesise_series(const Series &c, double first, double step, std::size_t length);

}  // namespace fidelity
