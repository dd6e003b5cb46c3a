// The correctly rounded sine, and glibc's own roundings where they differ
// (the recorded arguments of the table build).
//
// x = k*pi/256 + r with |r| <= pi/512 (about 0.0062), r as a pair of
// doubles to about 2^-104 of itself; then sin(x) = S*cos(r) + C*sin(r) with
// S = sin(k*pi/256) and C = cos(k*pi/256) from a table of pairs, and short
// Taylor series in r.  The quick evaluation is within 2^-63*(|S| + |r|) of
// the true sine (|sin x| is at least a third of |S| + |r|); when that
// interval holds a rounding boundary, the double-double evaluation, within
// 2^-97*(|S| + |r|), decides.  The project's libsine tools measure both
// errors.
#include "libsine.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>

namespace {

struct t_ondavi_dd {
    double hi, lo;
};

#include "libsine_constants.inc"

// hi + lo = a + b exactly.
inline t_ondavi_dd two_sum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// Needs |a| >= |b| (or a = 0).
inline t_ondavi_dd fast_two_sum(double a, double b)
{
    const double s = a + b;
    return {s, b - (s - a)};
}

// hi + lo = a*b exactly (Dekker; no fused multiply-add), for the moderate
// magnitudes used here (far from overflow and underflow).
inline t_ondavi_dd two_prod(double a, double b)
{
    constexpr double splitter = 134217729.0;  // 2^27 + 1
    const double p = a * b;
    const double ta = splitter * a, tb = splitter * b;
    const double ah = ta - (ta - a), al = a - ah;
    const double bh = tb - (tb - b), bl = b - bh;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline t_ondavi_dd dd_add(t_ondavi_dd a, t_ondavi_dd b)
{
    t_ondavi_dd s = two_sum(a.hi, b.hi);
    const t_ondavi_dd t = two_sum(a.lo, b.lo);
    s = fast_two_sum(s.hi, s.lo + t.hi);
    return fast_two_sum(s.hi, s.lo + t.lo);
}

inline t_ondavi_dd dd_mul(t_ondavi_dd a, t_ondavi_dd b)
{
    const t_ondavi_dd p = two_prod(a.hi, b.hi);
    return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// |v|, exactly (without a branch the processor would have to guess).
inline double magnitude(double v) { return std::fabs(v); }

// The argument reduced by pi/256: x = k*pi/256 + r.
struct t_ondavi_reduced {
    double k;
    unsigned step;  // k mod 512
    t_ondavi_dd r;
};

// k*piece is exact for |k| < 2^23 (pieces of at most 30 bits), which
// |x| <= 65536 ensures.  x - k*piece0 is exact (Sterbenz: both lie within a
// factor of 2 of each other whenever k != 0), and so is the pair of its
// difference with k*piece1.  With four pieces, r is within 2^-100 of
// x - k*pi/256 (2^23 times the 2^-129 that they leave of pi/256, and the
// roundings of the low part).
[[gnu::always_inline]] inline t_ondavi_reduced reduce_quick(double x)
{
    constexpr double rounder = 6755399441055744.0;  // 1.5*2^52: rounds to an integer
    const double k = (x * ondavi_inv_step + rounder) - rounder;
    const t_ondavi_dd s = two_sum(x - k * ondavi_step_pieces[0], -(k * ondavi_step_pieces[1]));
    const double lo = (s.lo - k * ondavi_step_pieces[2]) - k * ondavi_step_pieces[3];
    // Normalized, |lo| at most half a unit of hi, as the quick series take r^2
    // from hi alone.  lo is below 2^-52, so this is exact while |s.hi| >= 2^-52;
    // below that it errs by less than 2^-104, and r^2 hardly matters.
    return {k, static_cast<unsigned>(static_cast<int>(k)) & 511u, fast_two_sum(s.hi, lo)};
}

// All five pieces, each taken off a pair: when the difference cancels a bit
// or more, the subtraction is exact again; otherwise its error is about
// 2^-105 of the result, so r keeps about 104 bits however far it cancels,
// plus 2^-139 (2^23 times what the pieces leave of pi/256).
t_ondavi_dd reduce_full(double x, double k)
{
    t_ondavi_dd r = {x - k * ondavi_step_pieces[0], 0.0};
    for (int i = 1; i < 5; ++i) {
        const t_ondavi_dd s = two_sum(r.hi, -(k * ondavi_step_pieces[i]));
        r = two_sum(s.hi, s.lo + r.lo);
    }
    return r;
}

struct t_ondavi_table_pair {
    t_ondavi_dd s, c;
};

inline t_ondavi_table_pair table_at(unsigned step)
{
    return {ondavi_sin_steps[step], ondavi_sin_steps[(step + 128) & 511]};
}

// The rounding of v = hi + lo + e, for every |e| <= err, if it is the same
// at both ends of that interval (rounding is monotonic), else false.
// err is widened by 2^-52 of |lo| + err, more than half a unit in the last
// place of lo +- err, so that those two rounded additions cannot shrink the
// interval.
inline bool decide(double hi, double lo, double err, double &result)
{
    const double wide = err + (err + magnitude(lo)) * 0x1p-52;
    const double up = hi + (lo + wide);
    const double down = hi + (lo - wide);
    result = up;
    return up == down;
}

// The quick evaluation in double precision, the first Taylor terms exact.
// Error terms (|r| <= 0.00614, r^2 <= 2^-14.7): the series of cos(r) - 1 and
// sin(r)/r - 1 to r^6 leave 2^-74 and 2^-77; their evaluation, r^2 from the
// high part alone, and the sum of the small terms, about 2^-65 of |S| and
// 2^-67 of |r|.  2^-63*(|S| + |r|) holds them with room to spare.
[[gnu::always_inline]] inline t_ondavi_dd quick_value(const t_ondavi_table_pair &t, t_ondavi_dd r)
{
    const double rh = r.hi, rl = r.lo;
    const double z = rh * rh;
    const double cm1 = z * (-0.5 + z * (ondavi_inv_factorial[4].hi - z * ondavi_inv_factorial[6].hi));
    const double sm =
        z * (-ondavi_inv_factorial[3].hi + z * (ondavi_inv_factorial[5].hi - z * ondavi_inv_factorial[7].hi));
    const t_ondavi_dd p = two_prod(t.c.hi, rh);
    const double small = (t.c.hi * (rh * sm) + t.s.hi * cm1) + (t.s.lo + t.c.lo * rh + t.c.hi * rl) + p.lo;
    const t_ondavi_dd s = two_sum(t.s.hi, p.hi);
    return {s.hi, s.lo + small};  // not normalized: lo may exceed a unit of hi
}

[[gnu::always_inline]] inline bool quick(const t_ondavi_table_pair &t, t_ondavi_dd r, double &result)
{
    const t_ondavi_dd y = quick_value(t, r);
    // Plus the quick reduction's 2^-100 (times |C| <= 1).
    const double err = 0x1p-63 * (magnitude(t.s.hi) + magnitude(r.hi)) + 0x1p-100;
    return decide(y.hi, y.lo, err, result);
}

// The double-double evaluation: the series to r^10 and r^11 leave less than
// 2^-115; each pair operation errs by about 2^-104 of its result, and r by
// 2^-104 of itself plus 2^-139.
inline t_ondavi_dd accurate(const t_ondavi_table_pair &t, t_ondavi_dd r, double &err)
{
    const t_ondavi_dd z = dd_mul(r, r);
    t_ondavi_dd cm1 = {-ondavi_inv_factorial[10].hi, -ondavi_inv_factorial[10].lo};
    t_ondavi_dd sm = {-ondavi_inv_factorial[11].hi, -ondavi_inv_factorial[11].lo};
    for (int n = 8; n >= 2; n -= 2) {
        const t_ondavi_dd c = ondavi_inv_factorial[n];
        const t_ondavi_dd s = ondavi_inv_factorial[n + 1];
        const bool negative = (n / 2) % 2 == 1;
        cm1 = dd_add(dd_mul(cm1, z), negative ? t_ondavi_dd{-c.hi, -c.lo} : c);
        sm = dd_add(dd_mul(sm, z), negative ? t_ondavi_dd{-s.hi, -s.lo} : s);
    }
    cm1 = dd_mul(cm1, z);  // cos(r) - 1
    sm = dd_mul(sm, z);    // sin(r)/r - 1
    const t_ondavi_dd cr = dd_mul(t.c, r);
    const t_ondavi_dd tail = dd_add(dd_mul(t.s, cm1), dd_mul(cr, sm));
    err = 0x1p-97 * (magnitude(t.s.hi) + magnitude(r.hi)) + 0x1p-130;
    return dd_add(t.s, dd_add(cr, tail));
}

inline bool in_range(double x) { return magnitude(x) <= ONDAVI_LIBSINE_LIMIT; }  // false for NaN

constexpr double quiet_nan = std::bit_cast<double>(uint64_t{0x7ff8000000000000});

// The recorded arguments, found by a multiplicative hash: a filter of 2^16
// bits, one set for each recorded argument's hash (almost every argument of
// the build meets a clear bit: no guess for the processor to get wrong),
// then open addressing over 2^12 slots.  Both built at compile time.
#include "libsine_table.inc"

constexpr unsigned filter_bits = 16;
constexpr unsigned table_bits = 12;
constexpr unsigned table_slots = 1u << table_bits;
static_assert(ondavi_sin_exceptions.size() < table_slots / 2, "keep the table sparse");

constexpr uint64_t hash_of(uint64_t bits) { return bits * 0x9E3779B97F4A7C15u; }
constexpr unsigned slot_of(uint64_t hash) { return static_cast<unsigned>(hash >> (64 - table_bits)); }
constexpr unsigned filter_of(uint64_t hash) { return static_cast<unsigned>(hash >> (64 - filter_bits)); }

constexpr std::array<uint64_t, (1u << filter_bits) / 64> make_filter()
{
    std::array<uint64_t, (1u << filter_bits) / 64> filter{};
    for (const t_ondavi_sinexception &e : ondavi_sin_exceptions) {
        const unsigned f = filter_of(hash_of(e.argument));
        filter[f / 64] |= uint64_t{1} << (f % 64);
    }
    return filter;
}

constexpr std::array<uint16_t, table_slots> make_slots()
{
    std::array<uint16_t, table_slots> slots{};  // entry + 1; 0 is empty
    for (size_t i = 0; i < ondavi_sin_exceptions.size(); ++i) {
        unsigned s = slot_of(hash_of(ondavi_sin_exceptions[i].argument));
        while (slots[s])
            s = (s + 1) & (table_slots - 1);
        slots[s] = static_cast<uint16_t>(i + 1);
    }
    return slots;
}

constexpr std::array<uint64_t, (1u << filter_bits) / 64> exception_filter = make_filter();
constexpr std::array<uint16_t, table_slots> exception_slots = make_slots();

inline bool recorded(uint64_t bits, uint64_t &result)
{
    const uint64_t hash = hash_of(bits);
    const unsigned f = filter_of(hash);
    if (!((exception_filter[f / 64] >> (f % 64)) & 1))
        return false;
    for (unsigned s = slot_of(hash); exception_slots[s]; s = (s + 1) & (table_slots - 1)) {
        const t_ondavi_sinexception &e = ondavi_sin_exceptions[exception_slots[s] - 1];
        if (e.argument == bits) {
            result = e.result;
            return true;
        }
    }
    return false;
}

// The float one step away from f, up or down (f finite, not at the ends).
inline float next_float(float f, bool up)
{
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    if (f == 0.0f)
        return std::bit_cast<float>(uint32_t{1}) * (up ? 1.0f : -1.0f);
    return std::bit_cast<float>((f > 0) == up ? bits + 1 : bits - 1);
}

}  // namespace

double ondavi_crsin_path(double x, t_ondavi_sinpath &path)
{
    if (!in_range(x)) {
        path = t_ondavi_sinpath::outside;
        return quiet_nan;
    }
    // Below 2^-27, x^2/6 is under 2^-55 of x: sin(x) rounds to x.
    if (magnitude(x) < 0x1p-27) {
        path = t_ondavi_sinpath::small;
        return x;
    }
    const t_ondavi_reduced red = reduce_quick(x);
    const t_ondavi_table_pair t = table_at(red.step);
    double result;
    if (quick(t, red.r, result)) {
        path = t_ondavi_sinpath::quick;
        return result;
    }
    double err;
    const t_ondavi_dd y = accurate(t, reduce_full(x, red.k), err);
    path = decide(y.hi, y.lo, err, result) ? t_ondavi_sinpath::accurate : t_ondavi_sinpath::undecided;
    return result;
}

double ondavi_crsin(double x)
{
    t_ondavi_sinpath path;
    return ondavi_crsin_path(x, path);
}

float ondavi_crsinf(float x)
{
    const double xd = x;
    if (!in_range(xd))
        return static_cast<float>(quiet_nan);
    // Below 2^-12, x^2/6 is under 2^-26 of x: sin(x) rounds to x.
    if (magnitude(xd) < 0x1p-12)
        return x;
    const t_ondavi_reduced red = reduce_quick(xd);
    double err;
    const t_ondavi_dd y = accurate(table_at(red.step), reduce_full(xd, red.k), err);
    // The float nearest y.hi is the float nearest the sine unless the sine
    // lies across the midpoint between it and its neighbour on y.hi's side
    // (a double rounding would get that wrong).
    const float f = static_cast<float>(y.hi);
    const double fd = f;
    if (fd == y.hi)
        return f;  // the midpoints are 2^-25 of f away, far beyond y.lo
    const bool above = y.hi > fd;
    const double mid = 0.5 * (fd + static_cast<double>(next_float(f, above)));  // exact
    const double d = (y.hi - mid) + y.lo;                                       // y.hi - mid is exact
    // d has the sign of the side of the midpoint the sine lies on (within err).
    return (above ? d > 0 : d < 0) ? next_float(f, above) : f;
}

double ondavi_libsin(double x)
{
    uint64_t bits;
    if (recorded(std::bit_cast<uint64_t>(x), bits))
        return std::bit_cast<double>(bits);
    return ondavi_crsin(x);
}

float ondavi_libsinf(float x)
{
    const uint32_t argument = std::bit_cast<uint32_t>(x);
    for (const t_ondavi_sinexception &e : ondavi_sinf_exceptions)
        if (e.argument == argument)
            return std::bit_cast<float>(static_cast<uint32_t>(e.result));
    return ondavi_crsinf(x);
}
