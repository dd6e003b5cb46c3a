// The sync and phase-modulation modes' block (residual.h).
#include "block/residual.h"

#include "numeric/accumulator.h"
#include "waves/catalogue.h"

#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr int half = ONDAVI_RESIDUAL_HALF;
constexpr int taps = ONDAVI_RESIDUAL_TAPS;
constexpr int oversample = ONDAVI_RESIDUAL_OVERSAMPLE;
constexpr int most_points = 2 * ONDAVI_NAIVETERMS;

// ---------------------------------------------------------------- numbers

// v - floor(v), in [0, 1).  Within the bias split's range by its bit
// replacement (to 2^-32 of a cycle, as the accumulator of the default mode
// keeps its phase); beyond it by floor, which is exact.
inline double frac(double v)
{
    if (v >= -0x1p19 && v < 0x1p19)
        return ondavi_wrap(v + ONDAVI_WRAPBIAS);
    return v - std::floor(v);
}

// v less its nearest whole number: a motion taken the short way round.
inline double shortest(double v) { return frac(v + 0.5) - 0.5; }

inline float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

// num / den clamped to [0, 1]; 1 where the motion den is no motion at all
// (the event then falls on the sample).
inline double fraction(double num, double den)
{
    if (!(den > 0.0))
        return 1.0;
    const double r = num / den;
    return r < 0.0 ? 0.0 : r > 1.0 ? 1.0 : r;
}

// ---------------------------------------------------------------- the shape

// The points where a shape's terms are not smooth: a ramp's wrap (a jump of
// `coefficient` per crossing forward) and a fold's two corners (a turn of
// slope by `coefficient` per cycle of motion, in either direction).
struct t_points {
    int count = 0;
    double offset[most_points] = {};
    bool width[most_points] = {};
    bool corner[most_points] = {};
    double coefficient[most_points] = {};
    int of_term[ONDAVI_NAIVETERMS] = {-1, -1};  // the point whose u is the term's
};

constexpr t_points points_of(const t_ondavi_naive &shape)
{
    t_points p;
    for (int t = 0; t < ONDAVI_NAIVETERMS; ++t) {
        const t_ondavi_naiveterm &term = shape.term[t];
        if (term.kind == t_ondavi_termkind::none)
            continue;
        p.of_term[t] = p.count;
        p.offset[p.count] = term.offset;
        p.width[p.count] = term.follows_width;
        if (term.kind == t_ondavi_termkind::ramp) {
            p.coefficient[p.count++] = -term.amplitude;
            continue;
        }
        p.corner[p.count] = true;
        p.coefficient[p.count++] = -2.0 * term.amplitude;
        p.offset[p.count] = term.offset + 0.5;
        p.width[p.count] = term.follows_width;
        p.corner[p.count] = true;
        p.coefficient[p.count++] = 2.0 * term.amplitude;
    }
    return p;
}

struct t_form {
    const t_ondavi_naive *shape;
    t_points points;
};

// Every point's u at read phase psi and width w.
inline void place(const t_form &f, double psi, double w, double *u)
{
    for (int q = 0; q < f.points.count; ++q)
        u[q] = frac(psi + f.points.offset[q] + (f.points.width[q] ? w : 0.0));
}

// The naive shape from its points' u.
inline double value(const t_form &f, const double *u, double w)
{
    double v = f.shape->base + f.shape->base_width * w;
    for (int t = 0; t < ONDAVI_NAIVETERMS; ++t) {
        const t_ondavi_naiveterm &term = f.shape->term[t];
        if (term.kind == t_ondavi_termkind::ramp)
            v += term.amplitude * u[f.points.of_term[t]];
        else if (term.kind == t_ondavi_termkind::fold)
            v += term.amplitude * std::fabs(u[f.points.of_term[t]] - 0.5);
    }
    return v;
}

// The shape's slope per cycle of each term's own motion, summed with that
// motion (cycles per sample): its slope per sample.
inline double slope(const t_form &f, const double *u, const double *motion)
{
    double s = 0.0;
    for (int t = 0; t < ONDAVI_NAIVETERMS; ++t) {
        const t_ondavi_naiveterm &term = f.shape->term[t];
        const int q = f.points.of_term[t];
        if (term.kind == t_ondavi_termkind::ramp)
            s += term.amplitude * motion[q];
        else if (term.kind == t_ondavi_termkind::fold)
            s += (u[q] >= 0.5 ? term.amplitude : -term.amplitude) * motion[q];
    }
    return s;
}

// ---------------------------------------------------------------- residuals

// Adds amplitude times a residual for an event d samples (0 to 1) before
// the sample whose taps start at `to`.
inline void add_residual(float *to, const float *table, double d, double amplitude)
{
    if (amplitude == 0.0)
        return;  // a reset of a shape whose slope stays
    if (!(d > 0.0))
        d = 0.0;
    const double r = (d > 1.0 ? 1.0 : d) * oversample;
    int j = static_cast<int>(r);
    if (j >= oversample)
        j = oversample - 1;
    const float f = static_cast<float>(r - j);
    const float a = static_cast<float>(amplitude);
    const float *row0 = table + j * taps;
    const float *row1 = row0 + taps;
    for (int k = 0; k < taps; ++k)
        to[k] += a * (row0[k] + f * (row1[k] - row0[k]));
}

// The part of a smooth input's path within a sample that the straight line
// between its two samples misses: the cubic through its last four samples
// less that line, at the fraction s of the sample (0 at the last sample, 1
// at this one).  A sine offset read along the straight line would put its
// events late or early by up to a few thousandths of a sample.
struct t_bend {
    double d2 = 0.0;
    double d3 = 0.0;
    bool straight() const { return d2 == 0.0 && d3 == 0.0; }
    double at(double s) const { return s * (s - 1.0) * (d2 + (s + 1.0) * d3); }
    double slope(double s) const { return (2.0 * s - 1.0) * (d2 + (s + 1.0) * d3) + s * (s - 1.0) * d3; }
    t_bend plus(const t_bend &o) const { return {d2 + o.d2, d3 + o.d3}; }
};

// The bend of samples y0 .. y3 (y3 this sample's), each step taken the short
// way round, by the divided differences of the Newton form.
t_bend bend_of(const float *y)
{
    const double r1 = shortest(static_cast<double>(y[1]) - y[0]);
    const double r2 = r1 + shortest(static_cast<double>(y[2]) - y[1]);
    const double r3 = r2 + shortest(static_cast<double>(y[3]) - y[2]);
    return {(r3 - 2.0 * r2 + r1) * 0.5, (r3 - 3.0 * r2 + 3.0 * r1) / 6.0};
}

// One stretch of a point's path within the sample, from fraction `from`
// (where u is u0) to `to` (where the naive samples have u1), moving by
// `motion` per sample along the straight line and by `bend` off it.
struct t_leg {
    double from;
    double to;
    double u0;
    double u1;
    double motion;
    t_bend bend;
};

// The instant at which the leg reaches `target` (1 forward, 0 back): the
// straight line's, then refined along the bend by Newton's method.
double instant(const t_leg &l, double target)
{
    const double length = l.to - l.from;
    double s =
        l.from + length * (target > 0.5 ? fraction(1.0 - l.u0, l.motion * length) : fraction(l.u0, -l.motion * length));
    if (l.bend.straight())
        return s;
    const double base = l.bend.at(l.from);
    for (int k = 0; k < 3; ++k) {
        const double g = l.u0 + l.motion * (s - l.from) + l.bend.at(s) - base - target;
        const double slope = l.motion + l.bend.slope(s);
        if (!(std::fabs(slope) > 1e-12))
            break;
        s -= g / slope;
        s = s < l.from ? l.from : s > l.to ? l.to : s;
    }
    return s;
}

// Point q's event on the leg, if it wrapped there: a step (a wrap of a
// ramp, forward or back) or a turn of slope (a fold's corner).  The taps
// start at `to`, for an event 1 - s samples before this sample.
inline void crossing(const t_form &f, int q, const t_leg &l, float *to)
{
    const double e = l.u0 + l.motion * (l.to - l.from) + l.bend.at(l.to) - l.bend.at(l.from) - l.u1;
    if (e > -0.5 && e < 0.5)
        return;
    const bool forward = e >= 0.5;
    const double s = instant(l, forward ? 1.0 : 0.0);
    if (f.points.corner[q])
        add_residual(to, ondavi_ramp_residual, 1.0 - s,
                     f.points.coefficient[q] * std::fabs(l.motion + l.bend.slope(s)));
    else
        add_residual(to, ondavi_step_residual, 1.0 - s, forward ? f.points.coefficient[q] : -f.points.coefficient[q]);
}

// ---------------------------------------------------------------- one voice

// What the events of one sample are found from: the points' u at the last
// sample and at this one, and the inputs' recent samples.
struct t_sample {
    const double *u;      // at the last sample
    const double *u_now;  // at this one
    double increment;     // the accumulator's motion over the interval
    float offsets[4];     // the offset at the last four samples, oldest first
    float widths[4];      // the width at the same samples
    bool offset;          // an offset inlet is there
    bool width;           // the shape reads the width
    bool reset;
    double at;  // the reset's instant within the sample, 0 to 1
};

// The residuals of every event between the last sample and this one, whose
// taps start at `to`.  Rare (a few per cycle at most), so kept out of the
// per-sample loop.
[[gnu::noinline]] void events(const t_form &form, const t_sample &e, float *to)
{
    const t_bend offset_bend = e.offset ? bend_of(e.offsets) : t_bend{};
    const t_bend width_bend = e.width ? offset_bend.plus(bend_of(e.widths)) : offset_bend;
    const int count = form.points.count;
    if (!e.reset) {
        // The short way from u to u_now: a wrap forward or back.
        for (int q = 0; q < count; ++q) {
            const double d = e.u_now[q] - e.u[q];
            if (d >= -0.5 && d <= 0.5)
                continue;
            crossing(form, q,
                     {0.0, 1.0, e.u[q], e.u_now[q], d < 0.0 ? d + 1.0 : d - 1.0,
                      form.points.width[q] ? width_bend : offset_bend},
                     to);
        }
        return;
    }
    // Up to the reset, the reset, and on from it.
    const double at = e.at;
    const double dp = shortest(static_cast<double>(e.offsets[3]) - e.offsets[2]);
    const double dw = shortest(static_cast<double>(e.widths[3]) - e.widths[2]);
    const double p_at = static_cast<double>(e.offsets[2]) + dp * at + offset_bend.at(at);
    const double w_at = static_cast<double>(e.widths[2]) + dw * at + (width_bend.at(at) - offset_bend.at(at));
    double u_pre[most_points], u_post[most_points], motion[most_points], velocity[most_points];
    for (int q = 0; q < count; ++q) {
        const bool width = form.points.width[q];
        const t_bend &bend = width ? width_bend : offset_bend;
        motion[q] = shortest(e.increment + dp + (width ? dw : 0.0));
        const double y = e.u[q] + motion[q] * at + bend.at(at);
        u_pre[q] = y >= 1.0 ? y - 1.0 : y < 0.0 ? y + 1.0 : y;
        velocity[q] = motion[q] + bend.slope(at);
        crossing(form, q, {0.0, at, e.u[q], u_pre[q], motion[q], bend}, to);
    }
    place(form, p_at, w_at, u_post);
    add_residual(to, ondavi_step_residual, 1.0 - at, value(form, u_post, w_at) - value(form, u_pre, w_at));
    add_residual(to, ondavi_ramp_residual, 1.0 - at, slope(form, u_post, velocity) - slope(form, u_pre, velocity));
    for (int q = 0; q < count; ++q)
        crossing(form, q, {at, 1.0, u_post[q], e.u_now[q], motion[q], form.points.width[q] ? width_bend : offset_bend},
                 to);
}

// A phase set by a message, a new waveform, or the first sample: the shape
// jumps between the last sample and this block's first, by a step at that
// instant.
void restart(t_ondavi_residualvoice &s, const t_form &form, int shape, double record, float *acc)
{
    double u[most_points];
    double old_value = 0.0;
    if (s.shape >= 0) {
        const t_form old{&ondavi_catalogue[s.shape].naive, points_of(ondavi_catalogue[s.shape].naive)};
        place(old, s.phase + s.offset, s.width, u);
        old_value = value(old, u, s.width);
    }
    if (s.shape < 0 || record != s.next) {
        s.phase = frac(std::isfinite(record) ? record : 0.0);
        s.increment = 0.0f;
    }
    place(form, s.phase + s.offset, s.width, u);
    add_residual(acc, ondavi_step_residual, 1.0, value(form, u, s.width) - old_value);
    s.shape = shape;
}

// An increment of half a cycle or more moves the phase as its remainder
// does (the samples cannot tell them apart); one that is not finite, not
// at all.
inline float increment_of(float f, float inv)
{
    const float inc = f * inv;
    if (std::fabs(inc) < 0.5f)
        return inc;
    return std::isfinite(inc) ? static_cast<float>(shortest(inc)) : 0.0f;
}

// Voice v through the block, for the catalogue's entry Entry.  The
// accumulator is kept biased, a = A - ONDAVI_WRAPBIAS, and is wrapped only
// when it is read, as in the default mode: each increment is below half a
// cycle, so A stays where a double's last bit is 2^-32 for far longer than
// any block.
template <unsigned Entry, bool Sync, bool Pm, typename Sample>
void run_voice(const t_ondavi_residualblock<Sample> &b, int v)
{
    static constexpr t_ondavi_naive shape = ondavi_catalogue[Entry].naive;
    static constexpr t_points points = points_of(shape);
    static constexpr int count = points.count;
    static constexpr bool reads_width = shape.base_width != 0.0 || points.width[0] || points.width[1];
    const t_form form{&shape, points};
    t_ondavi_residualvoice &s = b.voice[v];
    float *acc = b.acc + static_cast<ptrdiff_t>(v) * static_cast<ptrdiff_t>(ondavi_residual_accsize(b.n));
    const Sample *frequency = b.frequency + v * b.frequency_stride;
    const Sample *width = b.width + v * b.width_stride;
    const Sample *master = Sync ? b.master + v * b.master_stride : nullptr;
    const Sample *offset = Pm ? b.offset + v * b.offset_stride : nullptr;

    const double record = *b.phase[v];
    if (s.shape != static_cast<int>(Entry) || record != s.next)
        restart(s, form, static_cast<int>(Entry), record, acc);

    t_sample e{};
    double u[most_points] = {}, u_now[most_points] = {};
    e.u = u;
    e.u_now = u_now;
    e.offset = Pm;
    e.width = reads_width;
    e.offsets[1] = s.offsets[0];
    e.offsets[2] = s.offsets[1];
    e.offsets[3] = s.offset;
    e.widths[1] = s.widths[0];
    e.widths[2] = s.widths[1];
    e.widths[3] = s.width;
    place(form, s.phase + s.offset, s.width, u);
    double biased = s.phase + ONDAVI_WRAPBIAS;
    double increment = s.increment;
    float last_master = s.master;
    for (int i = 0; i < b.n; ++i) {
        const float next_increment = increment_of(static_cast<float>(frequency[i]), b.inv);
        const float w = reads_width ? finite_or_zero(static_cast<float>(width[i])) : 0.0f;
        const float p = Pm ? finite_or_zero(static_cast<float>(offset[i])) : 0.0f;
        e.reset = false;
        if constexpr (Sync) {
            const float m = static_cast<float>(master[i]);
            if (std::isfinite(m)) {
                if (m < last_master) {
                    // Where the rising ramp through both samples reaches 1.
                    const double rest = 1.0 - static_cast<double>(last_master);
                    e.reset = true;
                    e.at = fraction(rest, rest + static_cast<double>(m));
                }
                last_master = m;
            }
        }
        biased = e.reset ? ONDAVI_WRAPBIAS + increment * (1.0 - e.at) : biased + increment;
        if constexpr (Pm) {
            e.offsets[0] = e.offsets[1];
            e.offsets[1] = e.offsets[2];
            e.offsets[2] = e.offsets[3];
            e.offsets[3] = p;
        }
        if constexpr (reads_width) {
            e.widths[0] = e.widths[1];
            e.widths[1] = e.widths[2];
            e.widths[2] = e.widths[3];
            e.widths[3] = w;
        }
        // Within the bias split's range the points' u come from the biased
        // accumulator directly; an offset or width beyond it takes floor.
        const bool near = std::fabs(p) < 0x1p18f && std::fabs(w) < 0x1p18f;
        const double read = biased + static_cast<double>(p);
        bool event = e.reset;
        for (int q = 0; q < count; ++q) {
            const double shift = points.offset[q] + (points.width[q] ? static_cast<double>(w) : 0.0);
            u_now[q] = near ? ondavi_wrap(read + shift) : frac(ondavi_wrap(biased) + static_cast<double>(p) + shift);
            event |= std::fabs(u_now[q] - u[q]) > 0.5;
        }
        if (event) {
            e.increment = increment;
            events(form, e, acc + i);
        }
        acc[half + i] += static_cast<float>(value(form, u_now, w));
        for (int q = 0; q < count; ++q)
            u[q] = u_now[q];
        increment = next_increment;
        // Far from the bias only after 2^18 cycles: back to one cycle.
        if ((i & 4095) == 4095)
            biased = ondavi_wrap(biased) + ONDAVI_WRAPBIAS;
    }
    s.phase = ondavi_wrap(biased);
    s.increment = static_cast<float>(increment);
    s.next = frac(s.phase + increment);
    s.master = last_master;
    s.offset = e.offsets[3];
    s.offsets[0] = e.offsets[1];
    s.offsets[1] = e.offsets[2];
    s.width = e.widths[3];
    s.widths[0] = e.widths[1];
    s.widths[1] = e.widths[2];
    *b.phase[v] = s.next;
}

// The routines of every entry, four each: without and with sync, without
// and with the offset.
template <typename Sample, unsigned... Entry>
constexpr auto voice_runs(std::integer_sequence<unsigned, Entry...>)
{
    return std::array<void (*)(const t_ondavi_residualblock<Sample> &, int), 4 * sizeof...(Entry)>{
        &run_voice<Entry, false, false, Sample>..., &run_voice<Entry, true, false, Sample>...,
        &run_voice<Entry, false, true, Sample>..., &run_voice<Entry, true, true, Sample>...};
}

// Voice v's finished samples out, and its pending sums to the front.
template <typename Sample>
void emit_voice(const t_ondavi_residualblock<Sample> &b, int v)
{
    float *acc = b.acc + static_cast<ptrdiff_t>(v) * static_cast<ptrdiff_t>(ondavi_residual_accsize(b.n));
    Sample *out = b.out + v * b.out_stride;
    for (int i = 0; i < b.n; ++i)
        out[i] = acc[i];
    std::memmove(acc, acc + b.n, taps * sizeof(float));
    std::memset(acc + taps, 0, static_cast<size_t>(b.n) * sizeof(float));
}

}  // namespace

t_ondavi_residualvoice ondavi_residual_start()
{
    t_ondavi_residualvoice s{};
    s.shape = -1;
    return s;
}

template <typename Sample>
void ondavi_residual_block(const t_ondavi_residualblock<Sample> &b)
{
    static constexpr auto runs = voice_runs<Sample>(std::make_integer_sequence<unsigned, ONDAVI_NWAVES>{});
    const unsigned mode = (b.master ? 1u : 0u) + (b.offset ? 2u : 0u);
    for (int v = 0; v < b.voices; ++v)
        runs[mode * ONDAVI_NWAVES + static_cast<unsigned>(b.shape)](b, v);
    for (int v = 0; v < b.voices; ++v)
        emit_voice(b, v);
}

template void ondavi_residual_block<float>(const t_ondavi_residualblock<float> &);
template void ondavi_residual_block<double>(const t_ondavi_residualblock<double> &);
