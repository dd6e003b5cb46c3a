// The evaluators over a stretch of samples on any processor, four samples
// per operation with the compiler's generic vectors (SSE2 on any x86-64,
// NEON on ARM), for the machines without the AVX2 forms.
//
// Each lane does what the evaluator does for its sample, in the same
// precision and order: for every table read (the wavetable, and the sine
// table for each direct term at k * phase) the phase split, the four points
// and the single-precision steps, the double-precision steps and the one
// rounding; then the direct terms' double accumulators in increasing k, the
// scaling and the one rounding, and the correction.  The
// split takes the short form that holds for 2048 phase in [0, 2^31), which
// covers every phase the routine hands over; a group of lanes outside it
// (only the pulse's phase + width can be) reads lane by lane.
#include "block/block.h"
#include "numeric/interp.h"
#include "numeric/terms.h"
#include "tables/banks.h"
#include "tables/sine.h"
#include "waves/catalogue.h"
#include "waves/tablechoice.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

typedef float t_f4 __attribute__((vector_size(16)));
typedef int t_i4 __attribute__((vector_size(16)));
typedef double t_d4 __attribute__((vector_size(32)));

// Whether 2048 phase lies in [0, 2^31) in every lane.
inline bool positive4(t_f4 s)
{
    const t_i4 inside = (s >= 0.0f) & (s < ONDAVI_SPLITTOP);
    return inside[0] & inside[1] & inside[2] & inside[3];
}

// ondavi_lookup4 of four phases whose 2048 phase lies in [0, 2^31): the
// short split (numeric/split.h), the four points, and the four-point read's
// steps (numeric/interp.h) on four lanes.
inline t_f4 read4(const float *table, t_f4 s)
{
    t_i4 index;
    t_f4 fraction;
    ondavi_split_positive(s, index, fraction);
    t_f4 y0, y1, y2, y3;
    for (int j = 0; j < 4; ++j) {
        const float *p = table + index[j];
        y0[j] = p[0];
        y1[j] = p[1];
        y2[j] = p[2];
        y3[j] = p[3];
    }
    const t_ondavi_interp<t_f4> v = ondavi_interp_single(y0, y1, y2, y3, fraction);
    return ondavi_interp_double<t_d4>(fraction, v.e, v.x, y1);
}

// The same four reads, at phases anywhere.
inline t_f4 read4_any(const float *table, t_f4 phase)
{
    const t_f4 s = phase * static_cast<float>(ONDAVI_TABSIZE);
    if (positive4(s))
        return read4(table, s);
    t_f4 value;
    for (int j = 0; j < 4; ++j)
        value[j] = ondavi_lookup4(table, phase[j]);
    return value;
}

inline t_f4 load4(const float *at)
{
    t_f4 v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

using t_shape = t_ondavi_shape;

// ondavi_floortable in integers: min(max(N / 8, 1), 138) - 1, the same table
// for every count (from 2^24 up, where the float of N rounds, both give 137).
inline unsigned int table_of(unsigned int n)
{
    const unsigned int groups = n >> 3;
    return (groups < 1 ? 1 : groups > ONDAVI_NTABLES ? ONDAVI_NTABLES : groups) - 1;
}

// The table of every sounding lane when they all share one (the evaluators
// see the count only through it), else null.
const float *one_table(float **bank, const t_ondavi_lanes &l)
{
    const unsigned int first = table_of(l.count[0]);
    if (!l.uniform)
        for (int i = 0; i < l.n; ++i)
            if (!l.keep[i] || table_of(l.count[i]) != first)
                return nullptr;
    return bank[first];
}

// The value of a shape at four phases from its series' read: the read itself,
// its negation, or the pulse's (b - a) + (0.5 - width) * -2 with b read at
// phase + width, not wrapped.
template <t_shape Shape, typename Read>
inline t_f4 shaped(Read read, t_f4 phase, t_f4 width)
{
    const t_f4 a = read(phase);
    if constexpr (Shape == t_shape::negated)
        return -a;
    else if constexpr (Shape == t_shape::pulse)
        return (read(phase + width) - a) + (0.5f - width) * -2.0f;
    else
        return a;
}

// value(phase, width) for every group of four lanes, into the output.  The
// values are kept here until the last one is done, and the widths read
// first: the output may share a buffer with either input.
template <bool Widths, typename Value>
void each_group(const t_ondavi_lanes &l, Value value)
{
    const int padded = (l.n + 3) & ~3;
    alignas(16) float out[ONDAVI_CHUNK + 8];
    alignas(16) float width[ONDAVI_CHUNK + 8];
    if constexpr (Widths) {
        std::memcpy(width, l.width, static_cast<size_t>(l.n) * sizeof(float));
        for (int i = l.n; i < padded; ++i)
            width[i] = 0.0f;
    }
    for (int i = 0; i < padded; i += 4) {
        const t_f4 v = value(load4(l.phase + i), Widths ? load4(width + i) : t_f4{});
        std::memcpy(out + i, &v, sizeof v);
    }
    std::memcpy(l.out, out, static_cast<size_t>(l.n) * sizeof(float));
}

template <float ***Bank, t_shape Shape>
void block4(const t_ondavi_lanes &l)
{
    const float *table = one_table(*Bank, l);
    if (!table)
        return ondavi_block_each(l);
    const auto read = [table](t_f4 phase) { return read4_any(table, phase); };
    each_group<Shape == t_shape::pulse>(l, [&](t_f4 phase, t_f4 width) { return shaped<Shape>(read, phase, width); });
}

// ---------------------------------------------------------------- exact

using t_series = t_ondavi_series;

// The partial sum of the correction's terms at four phases, scaled and
// rounded once, as the series' ondavi_*part computes it.
template <t_series S>
inline t_f4 direct4(const t_ondavi_correction &c, t_f4 phase)
{
    using namespace ondavi_terms;
    const t_d4 zero = {0.0, 0.0, 0.0, 0.0};
    t_d4 sum = zero, triangle = zero;
    for (unsigned int k = c.first;; k += c.step) {
        const float kf = static_cast<float>(k);
        const t_d4 sine = __builtin_convertvector(read4_any(ondavi_sin_table, kf * phase), t_d4);
        if constexpr (S == t_series::triangle) {
            sum += triangleterm(k % 4 == 3, squared(kf), sine);
        } else {
            if constexpr (S == t_series::sawtriangle)
                if (k % 2 == 1)
                    triangle += triangleterm(k % 4 == 3, squared(kf), sine);
            sum += sawterm(reciprocal(k), sine);
        }
        if (c.last - k < c.step)
            break;
    }
    return __builtin_convertvector(seriesscale<S>(sum, triangle), t_f4);
}

// ondavi_corrected at four phases.
template <t_series S>
inline t_f4 corrected4(const float *table, const t_ondavi_correction &c, t_f4 phase)
{
    const t_f4 base = read4_any(table, phase);
    if (c.direction == 0)
        return base;
    const t_f4 direct = direct4<S>(c, phase);
    return c.direction > 0 ? base + direct : base - direct;
}

// Whether every lane sounds with one count, which it returns.
inline bool one_count(const t_ondavi_lanes &l, unsigned int &n)
{
    n = l.count[0];
    if (!l.uniform)
        for (int i = 0; i < l.n; ++i)
            if (!l.keep[i] || l.count[i] != n)
                return false;
    return true;
}

template <float ***Bank, t_series S, t_shape Shape>
void exact4(const t_ondavi_lanes &l)
{
    unsigned int n = 0;
    if (!one_count(l, n))
        return ondavi_block_each(l);
    const t_ondavi_table nearest = ondavi_nearesttable(n);
    const float *table = (*Bank)[nearest.index];
    const t_ondavi_correction c = ondavi_correction(nearest.top, n, ondavi_bankof(S).odd);
    const auto read = [table, &c](t_f4 phase) { return corrected4<S>(table, c, phase); };
    each_group<Shape == t_shape::pulse>(l, [&](t_f4 phase, t_f4 width) { return shaped<Shape>(read, phase, width); });
}

// The block forms of catalogue entry W.
template <unsigned W>
void approximate_form(const t_ondavi_lanes &l)
{
    block4<ondavi_catalogue[W].bank, ondavi_catalogue[W].shape>(l);
}
template <unsigned W>
void exact_form(const t_ondavi_lanes &l)
{
    exact4<ondavi_catalogue[W].bank, ondavi_catalogue[W].series, ondavi_catalogue[W].shape>(l);
}

// Every catalogue entry's, exact then approximate.
template <size_t... W>
constexpr std::array<t_ondavi_blockfunc, 2 * ONDAVI_NWAVES> forms_of(std::index_sequence<W...>)
{
    return {exact_form<W>..., approximate_form<W>...};
}
constexpr std::array<t_ondavi_blockfunc, 2 *ONDAVI_NWAVES> forms = forms_of(std::make_index_sequence<ONDAVI_NWAVES>());

}  // namespace

t_ondavi_blockfunc ondavi_blockwave_portable(unsigned entry, bool approximate)
{
    return entry < ONDAVI_NWAVES ? forms[entry + (approximate ? ONDAVI_NWAVES : 0)] : nullptr;
}
