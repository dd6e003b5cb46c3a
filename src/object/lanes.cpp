// The block path's first pass: every sample's phase, harmonic count and
// silence mark, before any evaluator runs.
//
// The phase accumulator is a serial chain of double additions, A += f * inv.
// While A stays in [2^20, 2^21), where consecutive doubles are 2^-32 apart,
// each addition rounds A + d to that grid, and since A is on the grid the
// result is A plus d rounded to the grid - except when d lies exactly half
// way between two grid points, where ties-to-even looks at A's last bit.
// So the chain can run on A's bit pattern in integers: add d's grid count,
// and for a tie add one more and clear the last bit, which picks the even
// neighbour as the double addition does.  For a constant frequency the
// steps are all equal and every sample's A follows from its position.  The
// bit patterns give exactly the doubles the plain chain computes, and the
// wraps, increments and counts around the chain run over whole vectors.
// Whatever falls outside that range (a silent sample, a huge increment, a
// phase far from one cycle) takes the plain chain instead.
#include "object/accumulator.h"
#include "object/fastpath.h"

#include <bit>
#include <cstdint>

namespace {

constexpr uint64_t binade_low = 0x4130000000000000u;  // 2^20
constexpr uint64_t binade_end = 0x4140000000000000u;  // 2^21
constexpr uint64_t bias_bits = std::bit_cast<uint64_t>(ONDAVI_WRAPBIAS);
constexpr double half_unit = 0x1p-33;   // half the grid spacing
constexpr double step_limit = 0x1p19;   // keeps d + bias inside the binade
constexpr uint64_t all_ones = ~uint64_t{0};

#define ONDAVI_INLINE [[gnu::always_inline]] inline

// The plain routine's own steps for the phase, the count and silence.
ONDAVI_INLINE double fill_serial(const t_ondavi_blockconst &c, double a, const t_sample *frequency, int n,
                                 float *phase, unsigned int *count, uint32_t *keep)
{
    for (int i = 0; i < n; ++i) {
        const float f = frequency[i];
        if (f > 0.0f) {
            phase[i] = static_cast<float>(ondavi_wrap(a));
            a += static_cast<double>(f * c.inv);
            count[i] = ondavi_harmoniccount(c.limit / f, c.maximum);
            keep[i] = ~0u;
        } else {
            phase[i] = 0.0f;
            count[i] = 0;
            keep[i] = 0;
            a = ONDAVI_WRAPBIAS;
        }
    }
    return a;
}

// One increment d as an integer step of A's bit pattern: `add` grid units,
// then `mask` (all ones, or all but the last bit for a tie).  Returns false
// when d is negative, NaN or too large for the grid argument.
ONDAVI_INLINE bool grid_step(double d, uint64_t &add, uint64_t &mask)
{
    const double sum = d + ONDAVI_WRAPBIAS;
    const double rounded = sum - ONDAVI_WRAPBIAS;  // d on the grid, exact
    const double error = d - rounded;              // exact: a rounding error
    const uint64_t units = std::bit_cast<uint64_t>(sum) - bias_bits;
    const bool tie = error == half_unit || error == -half_unit;
    // A tie needs floor(d / unit) + 1 before the even neighbour is taken.
    add = units + (tie && error > 0.0 ? 1u : 0u);
    mask = tie ? ~uint64_t{1} : all_ones;
    return d >= 0.0 && d < step_limit;
}

ONDAVI_INLINE float phase_of(uint64_t a) { return static_cast<float>(ondavi_wrapbits(a)); }

// The counts of a stretch whose frequencies are all positive: the plain
// count's steps written so that they run over vectors.  The truncated,
// capped quotient is an integer below 2^32, so adding 2^52 leaves it in the
// low word of the sum.
ONDAVI_INLINE void fill_counts(const t_ondavi_blockconst &c, const t_sample *frequency, int n,
                               unsigned int *count)
{
    const double maximum = c.maximum;
    for (int i = 0; i < n; ++i) {
        const float q = c.limit / frequency[i];
        double t = __builtin_trunc(static_cast<double>(q));
        t = t < maximum ? t : maximum;
        t = q >= 0.0f ? t : 0.0;
        count[i] = static_cast<uint32_t>(std::bit_cast<uint64_t>(t + 0x1p52));
    }
}

// A constant frequency: every step is the same, so sample k's accumulator
// is the first one's plus k steps (after a tie the pattern is even, and the
// step is d's grid count rounded to even).
ONDAVI_INLINE bool fill_constant(const t_ondavi_blockconst &c, uint64_t a0, float f, int n, float *phase,
                                 unsigned int *count, uint64_t &last)
{
    uint64_t add, mask;
    if (!grid_step(static_cast<double>(f * c.inv), add, mask))
        return false;
    const uint64_t first = (a0 + add) & mask;
    const uint64_t below = add - 1;  // a tie's floor(d / unit)
    const uint64_t step = mask == all_ones ? add : below + (below & 1u);
    last = first + static_cast<uint64_t>(n - 1) * step;
    if (last >= binade_end)
        return false;
    phase[0] = phase_of(a0);
    uint64_t a = first;
    for (int k = 1; k < n; ++k) {
        phase[k] = phase_of(a);
        a += step;
    }
    const unsigned int harmonics = ondavi_harmoniccount(c.limit / f, c.maximum);
    for (int k = 0; k < n; ++k)
        count[k] = harmonics;
    return true;
}

// Any positive frequencies: the steps first, over vectors; then the chain,
// one integer addition (and a mask) per sample; then the wraps.
ONDAVI_INLINE bool fill_varying(const t_ondavi_blockconst &c, uint64_t a0, const t_sample *frequency, int n,
                                float *phase, unsigned int *count, uint64_t &last)
{
    uint64_t add[ONDAVI_CHUNK], mask[ONDAVI_CHUNK], at[ONDAVI_CHUNK];
    unsigned int bad = 0;
    for (int i = 0; i < n; ++i)
        bad |= !grid_step(static_cast<double>(frequency[i] * c.inv), add[i], mask[i]);
    if (bad)
        return false;
    uint64_t a = a0;
    for (int i = 0; i < n; ++i) {
        at[i] = a;
        a = (a + add[i]) & mask[i];
    }
    if (a >= binade_end)
        return false;
    for (int i = 0; i < n; ++i)
        phase[i] = phase_of(at[i]);
    fill_counts(c, frequency, n, count);
    last = a;
    return true;
}

ONDAVI_INLINE double fill_body(const t_ondavi_blockconst &c, double a, const t_sample *frequency, int n,
                               float *phase, unsigned int *count, uint32_t *keep)
{
    unsigned int silent = 0, varying = 0;
    const uint32_t f0 = std::bit_cast<uint32_t>(frequency[0]);
    for (int i = 0; i < n; ++i) {
        silent |= !(frequency[i] > 0.0f);
        varying |= std::bit_cast<uint32_t>(frequency[i]) ^ f0;
    }
    const uint64_t a0 = std::bit_cast<uint64_t>(a);
    uint64_t last = 0;
    if (!silent && a0 >= binade_low && a0 < binade_end &&
        (varying ? fill_varying(c, a0, frequency, n, phase, count, last)
                 : fill_constant(c, a0, frequency[0], n, phase, count, last))) {
        for (int i = 0; i < n; ++i)
            keep[i] = ~0u;
        return std::bit_cast<double>(last);
    }
    return fill_serial(c, a, frequency, n, phase, count, keep);
}

double fill_baseline(const t_ondavi_blockconst &c, double a, const t_sample *frequency, int n, float *phase,
                     unsigned int *count, uint32_t *keep)
{
    return fill_body(c, a, frequency, n, phase, count, keep);
}

[[gnu::target("avx2")]] double fill_avx2(const t_ondavi_blockconst &c, double a, const t_sample *frequency,
                                         int n, float *phase, unsigned int *count, uint32_t *keep)
{
    return fill_body(c, a, frequency, n, phase, count, keep);
}

}  // namespace

double ondavi_lanes_fill(const t_ondavi_blockconst &c, double a, const t_sample *frequency, int n,
                         float *phase, unsigned int *count, uint32_t *keep, t_ondavi_isa isa)
{
    if (n <= 0)
        return a;
    return isa == t_ondavi_isa::avx2 ? fill_avx2(c, a, frequency, n, phase, count, keep)
                                     : fill_baseline(c, a, frequency, n, phase, count, keep);
}
