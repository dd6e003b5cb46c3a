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
#include "block/block.h"

#include "numeric/accumulator.h"
#include "numeric/processor.h"
#include "numeric/split.h"

#if ONDAVI_X86
#include <immintrin.h>
#endif

#include <bit>
#include <cstdint>

namespace {

constexpr uint64_t binade_low = 0x4130000000000000u;  // 2^20
constexpr uint64_t binade_end = 0x4140000000000000u;  // 2^21
constexpr uint64_t bias_bits = std::bit_cast<uint64_t>(ONDAVI_WRAPBIAS);
constexpr double half_unit = 0x1p-33;  // half the grid spacing
constexpr double step_limit = 0x1p19;  // keeps d + bias inside the binade
constexpr uint64_t all_ones = ~uint64_t{0};

#define ONDAVI_INLINE [[gnu::always_inline]] inline

ONDAVI_INLINE float phase_of(uint64_t a) { return static_cast<float>(ondavi_wrapbits(a)); }

// Where the first pass leaves each sample's phase: a row of phases, or, for
// the fine set (whose reads split the accumulator's low word itself), a row
// of those words.  A phase is its word times 2^-32 (ondavi_wrapbits), so the
// word holds all of it.
struct t_row {
    float *phase;
    uint32_t *word;  // null: the phases
    ONDAVI_INLINE void put(int i, uint64_t a) const
    {
        if (word)
            word[i] = static_cast<uint32_t>(a);
        else
            phase[i] = phase_of(a);
    }
};

// The plain routine's own steps for the phase, the count and silence.
ONDAVI_INLINE double fill_serial(const t_ondavi_blockconst &c, double a, const float *frequency, int n, t_row phase,
                                 unsigned int *count, uint32_t *keep)
{
    for (int i = 0; i < n; ++i) {
        const float f = frequency[i];
        if (f > 0.0f) {
            phase.put(i, std::bit_cast<uint64_t>(a));
            a += static_cast<double>(f * c.inv);
            count[i] = ondavi_harmoniccount(c.limit / f, c.maximum);
            keep[i] = ~0u;
        } else {
            phase.put(i, 0);
            count[i] = 0;
            keep[i] = 0;
            a = ONDAVI_WRAPBIAS;
        }
    }
    return a;
}

// The phases of low words (or the words themselves) into the row: each
// word's two 16-bit halves convert exactly and their sum rounds once, as the
// word's own conversion does, and the scaling by 2^-32 is exact; so written,
// the loop runs over the compiler's vectors.
ONDAVI_INLINE void words_to_row(const uint32_t *word, int n, t_row phase, int from = 0)
{
    if (phase.word) {
        for (int i = from; i < n; ++i)
            phase.word[i] = word[i];
        return;
    }
    for (int i = from; i < n; ++i) {
        const float high = static_cast<float>(static_cast<int32_t>(word[i] >> 16)) * 65536.0f;
        phase.phase[i] = (high + static_cast<float>(static_cast<int32_t>(word[i] & 0xffffu))) * 0x1p-32f;
    }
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

// The counts of a stretch whose frequencies are all positive: the plain
// count's steps written so that they run over vectors.  The truncated,
// capped quotient is an integer below 2^32, so adding 2^52 leaves it in the
// low word of the sum.
ONDAVI_INLINE void fill_counts(const t_ondavi_blockconst &c, const float *frequency, int n, unsigned int *count)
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

// fill_counts four frequencies at a time in the compiler's generic vectors
// (SSE2, NEON), for the processors without the AVX2 loops.  Where every
// quotient lies in [0, 2^31), its truncation converts to an integer
// exactly and the cap compares in integers (a cap of 2^31 - 1 or more caps
// none of them); a stretch with any other quotient takes fill_counts.
ONDAVI_INLINE void fill_counts4(const t_ondavi_blockconst &c, const float *frequency, int n, unsigned int *count)
{
    typedef float t_f __attribute__((vector_size(16)));
    typedef int32_t t_i __attribute__((vector_size(16)));
    const t_f limit = t_f{} + c.limit;
    const t_i most = t_i{} + (c.maximum < 0x7fffffffu ? static_cast<int32_t>(c.maximum) : 0x7fffffff);
    t_i outside = {};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        t_f f;
        __builtin_memcpy(&f, frequency + i, sizeof f);
        const t_f q = limit / f;
        const auto inside = (q >= 0.0f) & (q < 0x1p31f);
        outside |= ~inside;
        // Any other quotient as 0: no conversion out of range.
        const t_i whole = __builtin_convertvector(inside ? q : t_f{}, t_i);
        const t_i capped = whole < most ? whole : most;
        __builtin_memcpy(count + i, &capped, sizeof capped);
    }
    if ((outside[0] | outside[1] | outside[2] | outside[3]) != 0)
        i = 0;
    fill_counts(c, frequency + i, n - i, count + i);
}

// A constant frequency's step (its grid step, and the step of the
// accumulator's pattern: after a tie the pattern is even, and the step is
// d's grid count rounded to even) and its count; false where the grid
// argument does not hold.
ONDAVI_INLINE bool constant_step(const t_ondavi_blockconst &c, float f, t_ondavi_rampstep &s)
{
    if (!grid_step(static_cast<double>(f * c.inv), s.add, s.mask))
        return false;
    const uint64_t below = s.add - 1;  // a tie's floor(d / unit)
    s.step = s.mask == all_ones ? s.add : below + (below & 1u);
    fill_counts(c, &f, 1, &s.count);
    s.frequency = std::bit_cast<uint32_t>(f);
    return true;
}

// A constant frequency's stretch: every step is the same, so sample k's
// accumulator is the first one's plus k steps.  The first accumulator after
// a0, and the last one; false when the stretch leaves the binade.
ONDAVI_INLINE bool constant_stretch(uint64_t a0, const t_ondavi_rampstep &s, int n, uint64_t &first, uint64_t &last)
{
    first = (a0 + s.add) & s.mask;
    last = first + static_cast<uint64_t>(n - 1) * s.step;
    return last < binade_end;
}

// The phases depend on the low words alone.
ONDAVI_INLINE t_ondavi_ramp ramp_of(uint64_t a0, uint64_t first, const t_ondavi_rampstep &s)
{
    return {static_cast<uint32_t>(a0), static_cast<uint32_t>(first), static_cast<uint32_t>(s.step), true};
}

template <class Vec>
ONDAVI_INLINE bool fill_constant(const t_ondavi_blockconst &c, uint64_t a0, float f, int n, t_row phase,
                                 unsigned int *count, uint64_t &last, t_ondavi_ramp *ramp)
{
    t_ondavi_rampstep s;
    uint64_t first;
    if (!constant_step(c, f, s) || !constant_stretch(a0, s, n, first, last))
        return false;
    if (ramp && n % ONDAVI_MAXLANES == 0)
        *ramp = ramp_of(a0, first, s);
    else
        Vec::phases(a0, first, s.step, n, phase);
    // One count serves the stretch (the lanes are marked uniform).
    count[0] = s.count;
    return true;
}

// The count every frequency from `low` to `high` gets, or false when the
// two ends differ.  Rounding limit / f is monotonic in f, and so are the
// truncation and the cap, so the counts of the two ends bound every count
// between them: when they agree, one count serves the whole stretch.
ONDAVI_INLINE bool one_count(const t_ondavi_blockconst &c, float low, float high, unsigned int &count)
{
    unsigned int ends[2];
    const float f[2] = {low, high};
    fill_counts(c, f, 2, ends);
    count = ends[0];
    return ends[0] == ends[1];
}

// What a route knows of a stretch's counts: that every sample has
// count[0], that they differ (those of its least and greatest frequency do),
// or nothing.
enum class t_counts { one, several, unknown };

// The prefix route (Vec::prefix) with the counts: one from its least and
// greatest frequency when they agree, else one per sample.
template <class Vec>
ONDAVI_INLINE bool fill_prefix(const t_ondavi_blockconst &c, uint64_t a0, const float *frequency, int n, t_row phase,
                               unsigned int *count, uint64_t &last, t_counts &counts, float &low, float &high)
{
    if (!Vec::prefix(c, a0, frequency, n, phase, last, low, high))
        return false;
    counts = one_count(c, low, high, count[0]) ? t_counts::one : t_counts::several;
    if (counts == t_counts::several)
        Vec::counts(c, frequency, n, count);
    return true;
}

// Any positive frequencies: the prefix route, or else (over vectors) the
// steps first; then the chain, one integer addition (and a mask, if any
// step is a tie) per sample; then the wraps.
template <class Vec>
ONDAVI_INLINE bool fill_varying(const t_ondavi_blockconst &c, uint64_t a0, const float *frequency, int n, t_row phase,
                                unsigned int *count, uint64_t &last, t_counts &counts)
{
    float low = 0.0f, high = 0.0f;
    if (fill_prefix<Vec>(c, a0, frequency, n, phase, count, last, counts, low, high))
        return true;
    // One at a time, the general steps cost more than the plain chain.
    if constexpr (!Vec::vectors)
        return false;
    uint64_t add[ONDAVI_STRETCH], mask[ONDAVI_STRETCH];
    uint32_t at[ONDAVI_STRETCH];  // the low words, all a phase needs
    bool ties = false;
    if (!Vec::steps(c, frequency, n, add, mask, ties))
        return false;
    uint64_t a = a0;
    if (ties)
        for (int i = 0; i < n; ++i) {
            at[i] = static_cast<uint32_t>(a);
            a = (a + add[i]) & mask[i];
        }
    else
        for (int i = 0; i < n; ++i) {
            at[i] = static_cast<uint32_t>(a);
            a += add[i];
        }
    if (a >= binade_end)
        return false;
    Vec::phases_of_words(at, n, phase);
    Vec::counts(c, frequency, n, count);
    last = a;
    counts = t_counts::unknown;
    return true;
}

// Every frequency positive, one sample at a time: the plain chain for the
// low words (their phases then converted in a loop of their own, which runs
// over the compiler's vectors), and the counts from the least and the greatest frequency when
// they agree (one_count), so that a slow change of pitch (a vibrato, a
// glide) leaves a uniform stretch and no quotient per sample.
ONDAVI_INLINE double fill_sounding(const t_ondavi_blockconst &c, double a, const float *frequency, int n, t_row phase,
                                   unsigned int *count, uint32_t *keep, bool &uniform)
{
    float low = frequency[0], high = frequency[0];
    uint32_t at[ONDAVI_STRETCH];  // the low words, all a phase needs
    for (int i = 0; i < n; ++i) {
        const float f = frequency[i];
        at[i] = static_cast<uint32_t>(std::bit_cast<uint64_t>(a));
        a += static_cast<double>(f * c.inv);
        low = f < low ? f : low;
        high = f > high ? f : high;
    }
    words_to_row(at, n, phase);
    uniform = one_count(c, low, high, count[0]);
    if (!uniform) {
        fill_counts4(c, frequency, n, count);
        for (int i = 0; i < n; ++i)
            keep[i] = ~0u;
    }
    return a;
}

template <class Vec>
ONDAVI_INLINE double fill_body(const t_ondavi_blockconst &c, double a, const float *frequency, int n, t_row phase,
                               unsigned int *count, uint32_t *keep, bool &uniform, t_ondavi_ramp *ramp)
{
    const uint64_t a0 = std::bit_cast<uint64_t>(a);
    const bool in_binade = a0 >= binade_low && a0 < binade_end;
    uint64_t last = 0;
    t_counts counts = t_counts::one;
    bool taken = false, tried = false;
    // Without the wider loops a stretch whose last frequency differs from
    // its first (a vibrato, a glide) takes the grid route at once: its own
    // checks find what the scan would (silence, NaN), and the scan's pass
    // was a good part of what a varying frequency cost there.
    if constexpr (!Vec::vectors)
        if (in_binade && std::bit_cast<uint32_t>(frequency[n - 1]) != std::bit_cast<uint32_t>(frequency[0])) {
            float low = 0.0f, high = 0.0f;
            tried = true;
            taken = fill_prefix<Vec>(c, a0, frequency, n, phase, count, last, counts, low, high);
        }
    bool silent = false, varying = false;
    if (!taken) {
        Vec::scan(frequency, n, silent, varying);
        if (!silent && in_binade) {
            if (!varying)
                taken = fill_constant<Vec>(c, a0, frequency[0], n, phase, count, last, ramp);
            else if (!tried)
                taken = fill_varying<Vec>(c, a0, frequency, n, phase, count, last, counts);
        }
    }
    if (taken) {
        // A uniform stretch needs only count[0]; keep is then all ones.
        uniform = counts == t_counts::one || (counts == t_counts::unknown && Vec::same(count, n));
        if (!uniform)
            for (int i = 0; i < n; ++i)
                keep[i] = ~0u;
        return std::bit_cast<double>(last);
    }
    if (!silent && varying && !Vec::vectors)
        return fill_sounding(c, a, frequency, n, phase, count, keep, uniform);
    return fill_serial(c, a, frequency, n, phase, count, keep);
}

// What the prefix routes share: the stretch holds whole vectors, and its
// steps, each below 1, keep the accumulator below 2^21.
ONDAVI_INLINE bool prefix_fits(uint64_t a0, int n) { return n % 8 == 0 && std::bit_cast<double>(a0) + n < 0x1p21; }

// The accumulator after a chain of whole grid units from a0 whose low word
// ended at `word`: the multiple of 2^32 the low words lost is what the sum
// of the increments in single precision, in four lanes or more, tells (over
// a stretch of at most 256 steps below 1/2 its error stays below 2^19
// units, far from the half of 2^32 that would mislead it).  The count of
// wraps so lies within 2^-13 of a whole number of at least 0, which adding
// 1/2 and truncating rounds it to (SSE2 has no instruction to round, and
// the library's call cost more than the rest of the ending).
ONDAVI_INLINE uint64_t chain_last(uint64_t a0, uint32_t word, double increments)
{
    static_assert(ONDAVI_STRETCH <= 256, "the error bound of the increments' sum");
    // The low words' difference, modulo 2^32 as the integer sums run.
    const uint32_t low = word - static_cast<uint32_t>(a0);
    const double wraps = (increments * 0x1p32 - low) * 0x1p-32;
    return a0 + low + (static_cast<uint64_t>(static_cast<int64_t>(wraps + 0.5)) << 32);
}

// The grid route of a varying frequency (see t_avx2::prefix_grid) four lanes
// at a time in the compiler's generic vectors (SSE2, NEON), for the
// processors without the AVX2 loops: the chain's sums of whole grid units
// within each vector, the low words' phases as words_to_row forms them.
struct t_grid4 {
    typedef float t_f __attribute__((vector_size(16)));
    typedef int32_t t_i __attribute__((vector_size(16)));
    typedef uint32_t t_u __attribute__((vector_size(16)));

    // The lesser and the greater of two vectors lane by lane, as the
    // processors' own min and max take them (the second where either is
    // NaN).
    static t_f lesser(t_f a, t_f b) { return a < b ? a : b; }
    static t_f greater(t_f a, t_f b) { return a > b ? a : b; }
    static void put4(t_row row, int i, t_u word)
    {
        if (row.word) {
            __builtin_memcpy(row.word + i, &word, sizeof word);
            return;
        }
        const t_f high = __builtin_convertvector(reinterpret_cast<t_i>(word >> 16), t_f) * 65536.0f;
        const t_f whole = high + __builtin_convertvector(reinterpret_cast<t_i>(word & 0xffffu), t_f);
        const t_f phase = whole * 0x1p-32f;
        __builtin_memcpy(row.phase + i, &phase, sizeof phase);
    }
    static bool any(t_i v) { return (v[0] | v[1] | v[2] | v[3]) != 0; }
    // The scan of t_scalar over whole vectors; returns where it stopped.
    static int scan(const float *frequency, int n, bool &silent, bool &varying)
    {
        const uint32_t f0 = std::bit_cast<uint32_t>(frequency[0]);
        t_i quiet = {}, other = {};
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            t_f f;
            __builtin_memcpy(&f, frequency + i, sizeof f);
            // Not greater than 0, NaN included.
            quiet |= ~(f > 0.0f);
            other |= reinterpret_cast<t_i>(reinterpret_cast<t_u>(f) ^ f0);
        }
        silent |= any(quiet);
        varying |= any(other);
        return i;
    }
    // Needs no scan before it: a stretch with a silent or NaN frequency, or
    // any other increment off the route, fails its checks at the end.
    static bool prefix(const t_ondavi_blockconst &c, uint64_t a0, const float *frequency, int n, t_row phase,
                       uint64_t &last, float &low, float &high)
    {
        if (!prefix_fits(a0, n) || !(frequency[0] * c.inv >= ONDAVI_GRIDFLOOR))
            return false;
        const t_u zero = {};
        // Held here: the row's stores could otherwise be taken to change c.
        // Times 2^32, exactly: f times it is f * inv in grid units, the same
        // rounding scaled, wherever an increment is on the route.
        const t_f inv_units = (t_f{} + c.inv) * 0x1p32f;
        t_u carry = zero + static_cast<uint32_t>(a0);
        t_f increments = {}, least = t_f{} + frequency[0], greatest = least;
        for (int i = 0; i < n; i += 4) {
            t_f f;
            __builtin_memcpy(&f, frequency + i, sizeof f);
            const t_f d = f * inv_units;  // the increments in grid units
            // A NaN frequency passes both (it shows in the sum below).
            least = lesser(f, least);
            greatest = greater(f, greatest);
            // The steps in grid units (an increment outside [0, 1/2), which
            // fails the checks below, as 0: no conversion out of range),
            // their inclusive sums, and each sample's accumulator the one
            // before its own step.
            const t_f inside = ((d >= 0.0f) & (d < 0x1p31f)) ? d : t_f{};
            const t_u units = reinterpret_cast<t_u>(__builtin_convertvector(inside, t_i));
            t_u sums = units + __builtin_shufflevector(zero, units, 0, 4, 5, 6);
            sums += __builtin_shufflevector(zero, sums, 0, 1, 4, 5);
            put4(phase, i, carry + (sums - units));
            carry += __builtin_shufflevector(sums, sums, 3, 3, 3, 3);
            increments += d;
        }
        low = least[0], high = greatest[0];
        for (int j = 1; j < 4; ++j) {
            low = least[j] < low ? least[j] : low;
            high = greatest[j] > high ? greatest[j] : high;
        }
        double sum = 0.0;
        for (int j = 0; j < 4; ++j)
            sum += static_cast<double>(increments[j]);
        // Every increment in [2^-9, 1/2): on the grid, and small enough; and
        // none NaN, which the sum would be then.
        if (!(c.inv > 0.0f && low * c.inv >= ONDAVI_GRIDFLOOR && high * c.inv < 0.5f && sum == sum))
            return false;
        last = chain_last(a0, carry[0], sum * 0x1p-32);
        return last < binade_end;
    }
};

// The loops of the first pass one sample at a time, from sample `from` on.
// One at a time, the steps of a varying frequency cost more than the plain
// chain itself (even where they are whole grid units: measured), so without
// vectors (`vectors` false) a varying one takes the integer route only
// where its steps are whole grid units, four at a time (t_grid4).
struct t_scalar {
    static constexpr bool vectors = false;
    static bool prefix(const t_ondavi_blockconst &c, uint64_t a0, const float *frequency, int n, t_row phase,
                       uint64_t &last, float &low, float &high)
    {
        return t_grid4::prefix(c, a0, frequency, n, phase, last, low, high);
    }
    static void phases_of_words(const uint32_t *word, int n, t_row phase, int from = 0)
    {
        words_to_row(word, n, phase, from);
    }
    // The phases of a constant step: a0, then first, first + step, ...
    static void phases(uint64_t a0, uint64_t first, uint64_t step, int n, t_row phase)
    {
        uint64_t a = first - step;
        for (int k = 0; k < n; ++k) {
            phase.put(k, k == 0 ? a0 : a);
            a += step;
        }
    }
    static void scan(const float *frequency, int n, bool &silent, bool &varying, int from = 0)
    {
        const uint32_t f0 = std::bit_cast<uint32_t>(frequency[0]);
        int i = from;
        if (from == 0)
            i = t_grid4::scan(frequency, n, silent, varying);
        for (; i < n; ++i) {
            silent |= !(frequency[i] > 0.0f);
            varying |= std::bit_cast<uint32_t>(frequency[i]) != f0;
        }
    }
    static bool steps(const t_ondavi_blockconst &c, const float *frequency, int n, uint64_t *add, uint64_t *mask,
                      bool &ties, int from = 0)
    {
        bool good = true;
        for (int i = from; i < n; ++i) {
            good &= grid_step(static_cast<double>(frequency[i] * c.inv), add[i], mask[i]);
            ties |= mask[i] != all_ones;
        }
        return good;
    }
    static void counts(const t_ondavi_blockconst &c, const float *frequency, int n, unsigned int *count, int from = 0)
    {
        fill_counts4(c, frequency + from, n - from, count + from);
    }
    // Whether every count equals the first.
    static bool same(const unsigned int *count, int n, int from = 0)
    {
        unsigned int other = 0;
        for (int i = from; i < n; ++i)
            other |= count[i] ^ count[0];
        return other == 0;
    }
};

double fill_baseline(const t_ondavi_blockconst &c, double a, const float *frequency, int n, t_row phase,
                     unsigned int *count, uint32_t *keep, bool &uniform, t_ondavi_ramp *ramp)
{
    return fill_body<t_scalar>(c, a, frequency, n, phase, count, keep, uniform, ramp);
}

#if ONDAVI_X86
// The same loops eight (or four) samples per instruction, each lane with the
// scalar loop's operations.
struct t_avx2 {
    static constexpr bool vectors = true;

    // The phases of a constant step from the low words alone: the low word
    // of first + (k - 1) step is that of the low words' sum modulo 2^32, so
    // eight lanes advance in 32-bit integers.  The phase is the low word
    // times 2^-32 rounded once to single precision; its two 16-bit halves
    // convert exactly and their sum rounds once, as the double's rounding
    // does, and the scaling by 2^-32 is exact.
    [[gnu::target("avx2")]] static __m256 phase8(__m256i word)
    {
        const __m256 high = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(word, 16)), _mm256_set1_ps(65536.0f));
        const __m256 whole = _mm256_add_ps(high, _mm256_cvtepi32_ps(_mm256_and_si256(word, _mm256_set1_epi32(0xffff))));
        return _mm256_mul_ps(whole, _mm256_set1_ps(0x1p-32f));
    }

    [[gnu::target("avx2")]] static float lane_min(__m256 v)
    {
        __m128 m = _mm_min_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
        m = _mm_min_ps(m, _mm_movehl_ps(m, m));
        return _mm_cvtss_f32(_mm_min_ss(m, _mm_shuffle_ps(m, m, 1)));
    }
    [[gnu::target("avx2")]] static float lane_max(__m256 v)
    {
        __m128 m = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
        m = _mm_max_ps(m, _mm_movehl_ps(m, m));
        return _mm_cvtss_f32(_mm_max_ss(m, _mm_shuffle_ps(m, m, 1)));
    }

    // Eight samples' low words into the row at i, as phases or as they are.
    [[gnu::target("avx2")]] static void put8(t_row row, int i, __m256i word)
    {
        if (row.word)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(row.word + i), word);
        else
            _mm256_storeu_ps(row.phase + i, phase8(word));
    }

    [[gnu::target("avx2")]] static void phases_of_words(const uint32_t *word, int n, t_row phase)
    {
        int i = 0;
        for (; i + 8 <= n; i += 8)
            put8(phase, i, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(word + i)));
        t_scalar::phases_of_words(word, n, phase, i);
    }

    [[gnu::target("avx2")]] static void phases(uint64_t a0, uint64_t first, uint64_t step, int n, t_row phase)
    {
        const auto low = [](uint64_t v) { return static_cast<int>(static_cast<uint32_t>(v)); };
        const __m256i step_low = _mm256_set1_epi32(low(step));
        // Lane j of group g is sample k = 8g + j: first + (k - 1) step, and
        // a0 for k = 0.
        __m256i word = _mm256_add_epi32(_mm256_set1_epi32(low(first)),
                                        _mm256_mullo_epi32(_mm256_setr_epi32(-1, 0, 1, 2, 3, 4, 5, 6), step_low));
        word = _mm256_blend_epi32(word, _mm256_set1_epi32(low(a0)), 0x01);
        const __m256i advance = _mm256_set1_epi32(low(8 * step));
        const __m256i next = _mm256_add_epi32(_mm256_set1_epi32(low(first + 7 * step)),
                                              _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), step_low));
        int k = 0;
        for (; k + 8 <= n; k += 8) {
            put8(phase, k, word);
            word = k == 0 ? next : _mm256_add_epi32(word, advance);
        }
        for (; k < n; ++k)
            phase.put(k, k == 0 ? a0 : first + static_cast<uint64_t>(k - 1) * step);
    }
    [[gnu::target("avx2")]] static void scan(const float *frequency, int n, bool &silent, bool &varying)
    {
        const __m256i f0 = _mm256_set1_epi32(static_cast<int>(std::bit_cast<uint32_t>(frequency[0])));
        __m256i quiet = _mm256_setzero_si256(), other = _mm256_setzero_si256();
        int i = 0;
        for (; i + 8 <= n; i += 8) {
            const __m256 f = _mm256_loadu_ps(frequency + i);
            // Not greater than 0, NaN included.
            quiet = _mm256_or_si256(quiet, _mm256_castps_si256(_mm256_cmp_ps(f, _mm256_setzero_ps(), _CMP_NGT_UQ)));
            other = _mm256_or_si256(other, _mm256_xor_si256(_mm256_castps_si256(f), f0));
        }
        silent = !_mm256_testz_si256(quiet, quiet);
        varying = !_mm256_testz_si256(other, other);
        t_scalar::scan(frequency, n, silent, varying, i);
    }

    // Whether the stretch holds whole vectors and every increment f * inv
    // lies in [2^-9, below): on the accumulator's grid, and small enough.
    [[gnu::target("avx2")]] static bool increments_within(const t_ondavi_blockconst &c, const float *frequency, int n,
                                                          float below)
    {
        if (n % 8)
            return false;
        const __m256 inv = _mm256_set1_ps(c.inv);
        __m256 inside = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
        for (int i = 0; i < n; i += 8) {
            const __m256 p = _mm256_mul_ps(_mm256_loadu_ps(frequency + i), inv);
            inside = _mm256_and_ps(inside, _mm256_and_ps(_mm256_cmp_ps(p, _mm256_set1_ps(ONDAVI_GRIDFLOOR), _CMP_GE_OQ),
                                                         _mm256_cmp_ps(p, _mm256_set1_ps(below), _CMP_LT_OQ)));
        }
        return _mm256_movemask_ps(inside) == 0xff;
    }

    // The chain over eight steps of whole grid units: the accumulator's low
    // words are prefix sums modulo 2^32, the last lane's sum carried into the
    // next group (every lane of `carry` holds it).  The whole sum, needed
    // once for the last accumulator, is the carry's low word plus a multiple
    // of 2^32 that a sum of the increments tells (chain_last).
    struct t_chain {
        __m256i carry;
        __m256 increments;  // per lane, the sum of the increments d
    };
    [[gnu::target("avx2")]] static t_chain chain_start(uint64_t a0)
    {
        return {_mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(a0))), _mm256_setzero_ps()};
    }
    [[gnu::target("avx2")]] static void chain8(t_chain &chain, __m256 d, __m256i units, t_row phase, int i)
    {
        // Inclusive sums within each half, then the lower half's total added
        // to the upper half.
        const __m256i upper = _mm256_setr_epi32(0, 0, 0, 0, -1, -1, -1, -1);
        __m256i sums = _mm256_add_epi32(units, _mm256_slli_si256(units, 4));
        sums = _mm256_add_epi32(sums, _mm256_slli_si256(sums, 8));
        sums = _mm256_add_epi32(sums, _mm256_and_si256(_mm256_permutevar8x32_epi32(sums, _mm256_set1_epi32(3)), upper));
        // Each sample's accumulator is the one before its own step.
        put8(phase, i, _mm256_add_epi32(chain.carry, _mm256_sub_epi32(sums, units)));
        chain.carry = _mm256_add_epi32(chain.carry, _mm256_permutevar8x32_epi32(sums, _mm256_set1_epi32(7)));
        chain.increments = _mm256_add_ps(chain.increments, d);
    }
    [[gnu::target("avx2")]] static uint64_t chain_end(const t_chain &chain, uint64_t a0)
    {
        alignas(32) float lane[8];
        _mm256_store_ps(lane, chain.increments);
        double approximate = 0.0;
        for (float v : lane)
            approximate += static_cast<double>(v);
        return chain_last(a0, static_cast<uint32_t>(_mm256_cvtsi256_si32(chain.carry)), approximate);
    }

    // The least and the greatest frequency of the stretch, for the counts and
    // for the range of the increments: f * inv rounds monotonically in f, so
    // the increments of the two ends bound all others (the frequencies are
    // all positive and none is NaN, or the stretch would not be here).
    struct t_watch {
        __m256 least, greatest;
    };
    [[gnu::target("avx2")]] static t_watch watch_start()
    {
        return {_mm256_set1_ps(__builtin_inff()), _mm256_setzero_ps()};
    }
    [[gnu::target("avx2")]] static void watch8(t_watch &w, __m256 f)
    {
        w.least = _mm256_min_ps(w.least, f);
        w.greatest = _mm256_max_ps(w.greatest, f);
    }
    // Whether every increment lies in [from, 1/2).
    [[gnu::target("avx2")]] static bool watch_end(const t_watch &w, float inv, float from, float &low, float &high)
    {
        low = lane_min(w.least);
        high = lane_max(w.greatest);
        return inv > 0.0f && low * inv >= from && high * inv < 0.5f;
    }

    // Increments from 2^-9 to 1/2 (86 Hz to the Nyquist frequency at 44100
    // Hz): each step is the integer d * 2^32 (below 2^31), with no rounding
    // and no tie, so the chain is a sum of integers, run in one pass that
    // checks the increments as it goes and finds the least and the greatest
    // frequency for the counts.  False, with nothing decided, when the
    // stretch does not qualify.
    [[gnu::target("avx2")]] static bool prefix_grid(const t_ondavi_blockconst &c, uint64_t a0, const float *frequency,
                                                    int n, t_row phase, uint64_t &last, float &low, float &high)
    {
        const __m256 inv = _mm256_set1_ps(c.inv);
        t_chain chain = chain_start(a0);
        t_watch watch = watch_start();
        for (int i = 0; i < n; i += 8) {
            const __m256 f = _mm256_loadu_ps(frequency + i);
            const __m256 p = _mm256_mul_ps(f, inv);
            watch8(watch, f);
            chain8(chain, p, _mm256_cvttps_epi32(_mm256_mul_ps(p, _mm256_set1_ps(0x1p32f))), phase, i);
        }
        if (!watch_end(watch, c.inv, ONDAVI_GRIDFLOOR, low, high))
            return false;
        last = chain_end(chain, a0);
        return last < binade_end;
    }

    // Increments below 2^-9 lie between grid points: a step adds d rounded to
    // the grid, and for a tie (d exactly half way) the even one of the two
    // neighbours, which depends on the accumulator's last bit.  Written as
    // `add` = floor(d) + 1 and, for a tie, one taken off again when A + add
    // is odd, the step's correction depends on the parity before it alone,
    // and the parities follow from the steps' last bits: after a tie the
    // accumulator is even, otherwise each step flips it by its own last
    // bit.  So the parities of 64 steps at once are a prefix xor of those
    // bits that starts again after each tie, done in 64-bit words; with the
    // corrections known, the chain is again a sum of integers.
    static uint64_t prefix_xor(uint64_t x)
    {
        for (int s = 1; s < 64; s *= 2)
            x ^= x << s;
        return x;
    }
    // The corrections of up to 64 steps: bit j set where step j, a tie, lands
    // on an odd pattern.  `parity` is the accumulator's last bit before the
    // first step, and after the last of `length` steps on return.
    static uint64_t tie_corrections(uint64_t tie, uint64_t odd, int length, uint64_t &parity)
    {
        // After step j: x_j, the xor of the flips since the last tie.
        const uint64_t x = prefix_xor(odd & ~tie);
        // Each step's value of x at the last tie at or before it, and
        // whether there is one.
        uint64_t at_tie = x & tie, seen = tie;
        for (int s = 1; s < 64; s *= 2) {
            at_tie |= (at_tie << s) & ~seen;
            seen |= seen << s;
        }
        const uint64_t after = x ^ at_tie ^ (~seen & (parity ? ~uint64_t{0} : 0));
        const uint64_t before = (after << 1) | parity;
        parity = (after >> (length - 1)) & 1u;
        return tie & (before ^ odd);
    }
    [[gnu::target("avx2")]] static bool prefix_ties(const t_ondavi_blockconst &c, uint64_t a0, const float *frequency,
                                                    int n, t_row phase, uint64_t &last, float &low, float &high)
    {
        alignas(32) uint32_t add[ONDAVI_STRETCH];
        uint64_t tie[ONDAVI_STRETCH / 64], odd[ONDAVI_STRETCH / 64];
        const __m256 inv = _mm256_set1_ps(c.inv);
        t_watch watch = watch_start();
        for (int word = 0; word * 64 < n; ++word) {
            uint64_t ties = 0, odds = 0;
            for (int bit = 0, i = word * 64; bit < 64 && i < n; bit += 8, i += 8) {
                const __m256 f = _mm256_loadu_ps(frequency + i);
                const __m256 p = _mm256_mul_ps(f, inv);
                watch8(watch, f);
                // d in grid units, exact (a scaling), its whole part and the
                // rest, both exact; from half a unit up the step rounds up.
                const __m256 units = _mm256_mul_ps(p, _mm256_set1_ps(0x1p32f));
                const __m256i whole = _mm256_cvttps_epi32(units);
                const __m256 rest = _mm256_sub_ps(units, _mm256_cvtepi32_ps(whole));
                const __m256 up = _mm256_cmp_ps(rest, _mm256_set1_ps(0.5f), _CMP_GE_OQ);
                const __m256i step = _mm256_sub_epi32(whole, _mm256_castps_si256(up));
                _mm256_store_si256(reinterpret_cast<__m256i *>(add + i), step);
                const auto half = _mm256_movemask_ps(_mm256_cmp_ps(rest, _mm256_set1_ps(0.5f), _CMP_EQ_OQ));
                const auto last_bit = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_slli_epi32(step, 31)));
                ties |= static_cast<uint64_t>(half) << bit;
                odds |= static_cast<uint64_t>(last_bit) << bit;
            }
            tie[word] = ties;
            odd[word] = odds;
        }
        if (!watch_end(watch, c.inv, 0x1p-149f, low, high))
            return false;
        uint64_t parity = a0 & 1u;
        uint64_t fix[ONDAVI_STRETCH / 64];
        for (int w = 0; w * 64 < n; ++w)
            fix[w] = tie_corrections(tie[w], odd[w], n - w * 64 < 64 ? n - w * 64 : 64, parity);
        t_chain chain = chain_start(a0);
        const __m256i lane_bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        for (int i = 0; i < n; i += 8) {
            const auto bits = static_cast<int>((fix[i / 64] >> (i % 64)) & 0xffu);
            const __m256i one = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(bits), lane_bit), lane_bit);
            const __m256i step = _mm256_load_si256(reinterpret_cast<const __m256i *>(add + i));
            chain8(chain, _mm256_mul_ps(_mm256_loadu_ps(frequency + i), inv), _mm256_add_epi32(step, one), phase, i);
        }
        last = chain_end(chain, a0);
        return last < binade_end;
    }

    // The prefix routes, the likelier one for the stretch's first step first.
    [[gnu::target("avx2")]] static bool prefix(const t_ondavi_blockconst &c, uint64_t a0, const float *frequency, int n,
                                               t_row phase, uint64_t &last, float &low, float &high)
    {
        if (!prefix_fits(a0, n))
            return false;
        if (frequency[0] * c.inv >= ONDAVI_GRIDFLOOR)
            return prefix_grid(c, a0, frequency, n, phase, last, low, high) ||
                   prefix_ties(c, a0, frequency, n, phase, last, low, high);
        return prefix_ties(c, a0, frequency, n, phase, last, low, high);
    }

    // Increments of 2^-9 and more are single-precision numbers on the grid
    // already, so each step is d * 2^32 exactly, with no rounding and no tie:
    // the integer that adding 2^52 leaves in the low bits.  False, with
    // nothing decided, when any increment of the stretch is outside.
    [[gnu::target("avx2")]] static bool steps_on_grid(const t_ondavi_blockconst &c, const float *frequency, int n,
                                                      uint64_t *add, uint64_t *mask)
    {
        if (!increments_within(c, frequency, n, 0x1p19f))
            return false;
        const __m256d scale = _mm256_set1_pd(0x1p32), magic = _mm256_set1_pd(0x1p52);
        const __m256i magic_bits = _mm256_set1_epi64x(static_cast<int64_t>(std::bit_cast<uint64_t>(0x1p52)));
        const __m128 inv4 = _mm_set1_ps(c.inv);
        for (int i = 0; i < n; i += 4) {
            const __m256d d = _mm256_cvtps_pd(_mm_mul_ps(_mm_loadu_ps(frequency + i), inv4));
            const __m256i units =
                _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(_mm256_mul_pd(d, scale), magic)), magic_bits);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(add + i), units);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(mask + i), _mm256_set1_epi64x(-1));
        }
        return true;
    }

    // grid_step over four increments at a time.
    [[gnu::target("avx2")]] static bool steps(const t_ondavi_blockconst &c, const float *frequency, int n,
                                              uint64_t *add, uint64_t *mask, bool &ties)
    {
        if (steps_on_grid(c, frequency, n, add, mask)) {
            ties = false;
            return true;
        }
        const __m256d bias = _mm256_set1_pd(ONDAVI_WRAPBIAS), zero = _mm256_setzero_pd();
        const __m256i bias_word = _mm256_set1_epi64x(static_cast<int64_t>(bias_bits));
        const __m256i ones = _mm256_set1_epi64x(-1), one = _mm256_set1_epi64x(1);
        const __m128 inv = _mm_set1_ps(c.inv);
        __m256d good = _mm256_castsi256_pd(ones), tied = zero;
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            const __m256d d = _mm256_cvtps_pd(_mm_mul_ps(_mm_loadu_ps(frequency + i), inv));
            const __m256d sum = _mm256_add_pd(d, bias);
            const __m256d error = _mm256_sub_pd(d, _mm256_sub_pd(sum, bias));
            const __m256i units = _mm256_sub_epi64(_mm256_castpd_si256(sum), bias_word);
            const __m256d tie = _mm256_or_pd(_mm256_cmp_pd(error, _mm256_set1_pd(half_unit), _CMP_EQ_OQ),
                                             _mm256_cmp_pd(error, _mm256_set1_pd(-half_unit), _CMP_EQ_OQ));
            const __m256d up = _mm256_and_pd(tie, _mm256_cmp_pd(error, zero, _CMP_GT_OQ));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(add + i), _mm256_sub_epi64(units, _mm256_castpd_si256(up)));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(mask + i),
                                _mm256_xor_si256(ones, _mm256_and_si256(_mm256_castpd_si256(tie), one)));
            tied = _mm256_or_pd(tied, tie);
            good = _mm256_and_pd(good, _mm256_and_pd(_mm256_cmp_pd(d, zero, _CMP_GE_OQ),
                                                     _mm256_cmp_pd(d, _mm256_set1_pd(step_limit), _CMP_LT_OQ)));
        }
        ties = _mm256_movemask_pd(tied) != 0;
        const bool rest = t_scalar::steps(c, frequency, n, add, mask, ties, i);
        return _mm256_movemask_pd(good) == 0xf && rest;
    }

    // Four quotients truncated, capped and 0 where not at least 0, plus 2^52.
    [[gnu::target("avx2")]] static __m256 capped(__m128 q, __m256d maximum)
    {
        const __m256d wide = _mm256_cvtps_pd(q);
        const __m256d t = _mm256_min_pd(_mm256_round_pd(wide, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), maximum);
        const __m256d kept = _mm256_and_pd(t, _mm256_cmp_pd(wide, _mm256_setzero_pd(), _CMP_GE_OQ));
        return _mm256_castpd_ps(_mm256_add_pd(kept, _mm256_set1_pd(0x1p52)));
    }

    // fill_counts over eight frequencies at a time.
    [[gnu::target("avx2")]] static void counts(const t_ondavi_blockconst &c, const float *frequency, int n,
                                               unsigned int *count)
    {
        const __m256 limit = _mm256_set1_ps(c.limit);
        const __m256d maximum = _mm256_set1_pd(static_cast<double>(c.maximum));
        int i = 0;
        for (; i + 8 <= n; i += 8) {
            const __m256 q = _mm256_div_ps(limit, _mm256_loadu_ps(frequency + i));
            const __m256 low = capped(_mm256_castps256_ps128(q), maximum);
            const __m256 high = capped(_mm256_extractf128_ps(q, 1), maximum);
            // The low words of the eight sums, in lane order.
            const __m256 words = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
            _mm256_storeu_si256(
                reinterpret_cast<__m256i *>(count + i),
                _mm256_castpd_si256(_mm256_permute4x64_pd(_mm256_castps_pd(words), _MM_SHUFFLE(3, 1, 2, 0))));
        }
        t_scalar::counts(c, frequency, n, count, i);
    }

    [[gnu::target("avx2")]] static bool same(const unsigned int *count, int n)
    {
        const __m256i first = _mm256_set1_epi32(static_cast<int>(count[0]));
        __m256i other = _mm256_setzero_si256();
        int i = 0;
        for (; i + 8 <= n; i += 8)
            other = _mm256_or_si256(
                other, _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(count + i)), first));
        return _mm256_testz_si256(other, other) && t_scalar::same(count, n, i);
    }
};

[[gnu::target("avx2")]] double fill_avx2(const t_ondavi_blockconst &c, double a, const float *frequency, int n,
                                         t_row phase, unsigned int *count, uint32_t *keep, bool &uniform,
                                         t_ondavi_ramp *ramp)
{
    return fill_body<t_avx2>(c, a, frequency, n, phase, count, keep, uniform, ramp);
}
#endif

// Whether every frequency of a stretch has the first one's bits, in
// vectors of the width every processor has (wider ones the compiler would
// take apart through memory), two at a time; the last one first, which
// under a vibrato or a glide differs and spares the pass.
struct t_same128 {
    ONDAVI_INLINE static bool same(const float *frequency, int n)
    {
        typedef uint32_t t_words __attribute__((vector_size(16)));
        const uint32_t f0 = std::bit_cast<uint32_t>(frequency[0]);
        if (std::bit_cast<uint32_t>(frequency[n - 1]) != f0)
            return false;
        t_words other[2] = {};
        for (int i = 0; i < n; i += 8)
            for (int k = 0; k < 2; ++k) {
                t_words v;
                __builtin_memcpy(&v, frequency + i + 4 * k, sizeof v);
                other[k] |= v ^ f0;
            }
        const t_words any = other[0] | other[1];
        return (any[0] | any[1] | any[2] | any[3]) == 0;
    }
};

// The short route for the voices of a stretch (see ondavi_firstpass_ramps),
// the comparison by Same.
template <class Same>
ONDAVI_INLINE int ramps_body(const t_ondavi_blockconst &c, double *a, const float *frequency, ptrdiff_t stride,
                             int voices, int n, t_ondavi_ramp *ramp, unsigned int *count, ptrdiff_t count_stride,
                             t_ondavi_rampstep *held)
{
    int made = 0;
    for (int v = 0; v < voices; ++v) {
        const float *f = frequency + v * stride;
        const uint64_t a0 = std::bit_cast<uint64_t>(a[v]);
        ramp[v].valid = false;
        if (n <= 0 || n % ONDAVI_MAXLANES || a0 < binade_low || a0 >= binade_end || !(f[0] > 0.0f) || !Same::same(f, n))
            continue;
        // The last stretch's step when the frequency is the same.
        t_ondavi_rampstep step;
        if (held && held[v].frequency == std::bit_cast<uint32_t>(f[0])) {
            step = held[v];
        } else {
            if (!constant_step(c, f[0], step))
                continue;
            if (held)
                held[v] = step;
        }
        uint64_t first, last;
        if (!constant_stretch(a0, step, n, first, last))
            continue;
        ramp[v] = ramp_of(a0, first, step);
        count[v * count_stride] = step.count;
        a[v] = std::bit_cast<double>(last);
        ++made;
    }
    return made;
}

#if ONDAVI_X86
// The comparison a whole register at a time (the short route's stretches
// hold whole vectors of 16 lanes).
struct t_same256 {
    [[gnu::target("avx2")]] static bool same(const float *frequency, int n)
    {
        const __m256i f0 = _mm256_set1_epi32(static_cast<int>(std::bit_cast<uint32_t>(frequency[0])));
        const auto *at = reinterpret_cast<const __m256i *>(frequency);
        __m256i other = _mm256_setzero_si256(), more = _mm256_setzero_si256();
        for (int i = 0; i < n / 8; i += 2) {
            other = _mm256_or_si256(other, _mm256_xor_si256(_mm256_loadu_si256(at + i), f0));
            more = _mm256_or_si256(more, _mm256_xor_si256(_mm256_loadu_si256(at + i + 1), f0));
        }
        other = _mm256_or_si256(other, more);
        return _mm256_testz_si256(other, other);
    }
};
[[gnu::target("avx2")]] int ramps_avx2(const t_ondavi_blockconst &c, double *a, const float *frequency,
                                       ptrdiff_t stride, int voices, int n, t_ondavi_ramp *ramp, unsigned int *count,
                                       ptrdiff_t count_stride, t_ondavi_rampstep *held)
{
    return ramps_body<t_same256>(c, a, frequency, stride, voices, n, ramp, count, count_stride, held);
}
#if ONDAVI_AVX512
struct t_same512 {
    // Over n lanes, a compile-time constant for Pd's usual block, so that
    // the loop unrolls into a tree.
    template <int N>
    [[gnu::target("avx512f")]] static bool same_over(const float *frequency, int n)
    {
        if constexpr (N > 0)
            n = N;
        const __m512i f0 = _mm512_set1_epi32(static_cast<int>(std::bit_cast<uint32_t>(frequency[0])));
        __m512i other = _mm512_setzero_si512();
        for (int i = 0; i < n; i += 16)
            other = _mm512_or_si512(other, _mm512_xor_si512(_mm512_loadu_si512(frequency + i), f0));
        return _mm512_test_epi32_mask(other, other) == 0;
    }
    [[gnu::target("avx512f")]] static bool same(const float *frequency, int n)
    {
        return n == 64 ? same_over<64>(frequency, n) : same_over<0>(frequency, n);
    }
};
[[gnu::target("avx512f")]] int ramps_avx512(const t_ondavi_blockconst &c, double *a, const float *frequency,
                                            ptrdiff_t stride, int voices, int n, t_ondavi_ramp *ramp,
                                            unsigned int *count, ptrdiff_t count_stride, t_ondavi_rampstep *held)
{
    return ramps_body<t_same512>(c, a, frequency, stride, voices, n, ramp, count, count_stride, held);
}
#endif
#endif

}  // namespace

int ondavi_firstpass_ramps(const t_ondavi_blockconst &c, double *a, const float *frequency, ptrdiff_t stride,
                           int voices, int n, t_ondavi_isa isa, t_ondavi_ramp *ramp, unsigned int *count,
                           ptrdiff_t count_stride, t_ondavi_rampstep *held)
{
#if ONDAVI_X86
#if ONDAVI_AVX512
    if (isa == t_ondavi_isa::avx512)
        return ramps_avx512(c, a, frequency, stride, voices, n, ramp, count, count_stride, held);
#endif
    if (isa != t_ondavi_isa::baseline)
        return ramps_avx2(c, a, frequency, stride, voices, n, ramp, count, count_stride, held);
#else
    static_cast<void>(isa);
#endif
    return ramps_body<t_same128>(c, a, frequency, stride, voices, n, ramp, count, count_stride, held);
}

double ondavi_firstpass(const t_ondavi_blockconst &c, double a, const float *frequency, int n, float *phase_row,
                        unsigned int *count, uint32_t *keep, t_ondavi_isa isa, bool &uniform, t_ondavi_ramp *ramp,
                        uint32_t *word)
{
    const t_row phase{phase_row, word};
    uniform = false;
    if (ramp)
        ramp->valid = false;
    if (n <= 0)
        return a;
    // Whole vectors for the block forms: silent lanes after the last sample.
    for (int i = n; i % ONDAVI_MAXLANES; ++i) {
        phase.put(i, 0);
        count[i] = 0;
        keep[i] = 0;
    }
#if ONDAVI_X86
    // AVX-512 adds nothing here that the AVX2 loops lack: the chain is
    // serial, and the loops around it are short.
    if (isa != t_ondavi_isa::baseline)
        return fill_avx2(c, a, frequency, n, phase, count, keep, uniform, ramp);
#else
    static_cast<void>(isa);  // only the baseline exists here
#endif
    return fill_baseline(c, a, frequency, n, phase, count, keep, uniform, ramp);
}
