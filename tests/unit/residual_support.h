// Helpers for the tests of the sync and phase-modulation modes: an
// instance's chain run with its extra inlets as a single-channel host runs
// it, renders of whole signals a block at a time, and the ideal a synced
// waveform is measured against.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <vector>

#include "host_double.h"
#include "object/ondavi.h"

namespace restest {

// A signal's value at sample i of a render.
using t_signalof = std::function<float(int)>;

struct Inputs {
    t_signalof frequency;
    t_signalof width = [](int) { return 0.3f; };
    t_signalof master = nullptr;  // with -sync
    t_signalof offset = nullptr;  // with -pm
};

// One DSP set-up of a flagged instance in a single-channel host, in blocks
// of n: the frequency, width, master (with -sync) and offset (with -pm)
// signals, then the outlet.
class Chain {
public:
    Chain(t_ondavi *x, int n, float sr = 44100.0f) : x_(x), n_(n)
    {
        const int inputs = 2 + (x->x_flags.sync ? 1 : 0) + (x->x_flags.pm ? 1 : 0);
        vectors_.assign(static_cast<size_t>(inputs + 1), std::vector<t_sample>(static_cast<size_t>(n)));
        signals_.resize(vectors_.size());
        std::vector<t_signal *> sp;
        for (size_t k = 0; k < vectors_.size(); ++k) {
            signals_[k].s_n = n;
            signals_[k].s_sr = sr;
            signals_[k].s_vec = vectors_[k].data();
            sp.push_back(&signals_[k]);
        }
        host::clear_dsp();
        ondavi_dsp(x, sp.data());
        EXPECT_EQ(host::dsp_entries().size(), 1u);
        if (!host::dsp_entries().empty())
            entry_ = host::dsp_entries().front();
    }

    // The next n samples of the inputs, from sample `start` of them.
    std::vector<float> block(const Inputs &in, int start)
    {
        size_t k = 0;
        fill(vectors_[k++], in.frequency, start);
        fill(vectors_[k++], in.width, start);
        if (x_->x_flags.sync)
            fill(vectors_[k++], in.master, start);
        if (x_->x_flags.pm)
            fill(vectors_[k++], in.offset, start);
        EXPECT_EQ(host::run(entry_), 6);
        return std::vector<float>(vectors_.back().begin(), vectors_.back().end());
    }

    // `length` samples (a multiple of n), with `between(block)` called
    // before each block.
    std::vector<float> render(const Inputs &in, int length, const std::function<void(int)> &between = nullptr)
    {
        std::vector<float> out;
        for (int start = 0, b = 0; start < length; start += n_, ++b) {
            if (between)
                between(b);
            const std::vector<float> o = block(in, start);
            out.insert(out.end(), o.begin(), o.end());
        }
        return out;
    }

    const host::DspEntry &entry() const { return entry_; }

private:
    void fill(std::vector<t_sample> &v, const t_signalof &f, int start)
    {
        for (int i = 0; i < n_; ++i)
            v[static_cast<size_t>(i)] = f ? f(start + i) : 0.0f;
    }

    t_ondavi *x_;
    int n_;
    std::vector<std::vector<t_sample>> vectors_;
    std::vector<t_signal> signals_;
    host::DspEntry entry_{};
};

// A master phase of period `period` samples, as [phasor~] gives it, that
// wraps `shift` samples before sample 0 (and every period after).
inline t_signalof phasor(double period, double shift)
{
    return [=](int i) { return static_cast<float>(std::fmod((i + shift) / period, 1.0)); };
}

// The naive shape of a catalogue entry at unwrapped phase phi, every term
// taken on the cycle it has at phase `within` (a phase inside the same
// smooth piece).
inline double naive_at(const t_ondavi_naive &s, double phi, double within, double w)
{
    double v = s.base + s.base_width * w;
    for (const t_ondavi_naiveterm &t : s.term) {
        if (t.kind == t_ondavi_termkind::none)
            continue;
        const double o = t.offset + (t.follows_width ? w : 0.0);
        const double u = phi + o - std::floor(within + o);
        v += t.kind == t_ondavi_termkind::ramp ? t.amplitude * u : t.amplitude * std::fabs(u - 0.5);
    }
    return v;
}

// Harmonics 0 .. top of one master period (`period` samples, the slave
// restarting at phase 0 at its start and advancing `increment` cycles per
// sample) of the naive synced wave: its exact Fourier coefficients, the
// ideal that a band-limited rendering matches below its cutoff.
inline std::vector<std::complex<double>> synced_ideal(const t_ondavi_naive &shape, double period, double increment,
                                                      double width, int top)
{
    using cd = std::complex<double>;
    // The shape is linear between these instants: every quarter cycle (all
    // its terms turn there) and where the width puts an edge.
    std::vector<double> cuts{0.0, period};
    for (int k = 1; k * 0.25 / increment < period; ++k)
        cuts.push_back(k * 0.25 / increment);
    if (shape.base_width != 0.0)
        for (int k = 0; (k + 1 - width) / increment < period; ++k)
            cuts.push_back((k + 1 - width) / increment);
    std::sort(cuts.begin(), cuts.end());
    std::vector<cd> c(static_cast<size_t>(top) + 1);
    for (int h = 0; h <= top; ++h) {
        const double omega = 2.0 * std::numbers::pi * h / period;
        cd sum = 0.0;
        for (size_t j = 0; j + 1 < cuts.size(); ++j) {
            const double a = cuts[j], b = cuts[j + 1];
            if (b - a < 1e-12)
                continue;
            const double within = 0.5 * (a + b) * increment;
            const double ya = naive_at(shape, a * increment, within, width);
            const double slope = (naive_at(shape, b * increment, within, width) - ya) / (b - a);
            if (h == 0) {
                sum += ya * (b - a) + 0.5 * slope * (b - a) * (b - a);
                continue;
            }
            // The integral of (ya + slope (t - a)) e^{-i omega t}.
            const cd io(0.0, -omega);
            auto primitive = [&](double t) {
                const cd e = std::exp(cd(0.0, -omega * t));
                return (ya - slope * a) * e / io + slope * (t * e / io - e / (io * io));
            };
            sum += primitive(b) - primitive(a);
        }
        c[static_cast<size_t>(h)] = sum / period;
    }
    return c;
}

// The energy of out (whole periods of `period` samples from `start`) less
// the ideal delayed by `delay` samples, over the harmonics below `top`,
// relative to the ideal's there: in dB.  The ideal's period starts `shift`
// samples before sample 0.
inline double error_db(const std::vector<float> &out, int start, int periods, int period,
                       const std::vector<std::complex<double>> &ideal, int top, double delay, double shift)
{
    using cd = std::complex<double>;
    double error = 0.0, signal = 0.0;
    for (int h = 0; h < top; ++h) {
        cd o = 0.0;
        for (int i = 0; i < periods * period; ++i)
            o += static_cast<double>(out[static_cast<size_t>(start + i)]) *
                 std::exp(cd(0.0, -2.0 * std::numbers::pi * h * static_cast<double>(start + i) / period));
        o /= static_cast<double>(periods * period);
        const cd expected =
            ideal[static_cast<size_t>(h)] * std::exp(cd(0.0, -2.0 * std::numbers::pi * h * (delay - shift) / period));
        error += std::norm(o - expected);
        signal += std::norm(expected);
    }
    return 10.0 * std::log10(error / signal);
}

}  // namespace restest
