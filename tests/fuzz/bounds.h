// Derived bounds on what an evaluator may return, and on how many harmonics
// an exact evaluator may sum directly.  bounds.cpp derives them.
#pragma once

#include "object/ondavi.h"

namespace fuzz {

enum class Series { saw, square, triangle, sawtriangle };

// The twelve evaluators, with what the bounds need to know about each.
struct Evaluator {
    const char *name;
    t_wavefunc fn;
    Series series;
    bool exact;
    bool pulse;
};
extern const Evaluator evaluators[12];
const Evaluator *find_evaluator(t_wavefunc fn);

// Precomputes the per-harmonic sums; call once, before anything below.
void init_bounds();

// Bound on |point| for every point of the table holding harmonics 1..m.
double table_bound(Series s, unsigned m);
// Bound on |point j - sin(2 pi (j - 1)/2048)| for the sine table, and on
// |sin4(x) - sin(2 pi x)| for the four-point sine source.
double sine_point_bound();
double sine_source_error();

// Bound on |result| for finite phase (and, for the pulse, finite width).
double result_bound(const Evaluator &e, unsigned n, float phase, float width);
// Bound over every count 0..max_n, every phase in [0, 1] and every width in
// [-2, 3]: what the signal routine may output for that evaluator.
double block_bound(const Evaluator &e, unsigned max_n);

// The most direct terms (sine-source calls) an evaluator may make for n:
// the nearest-table rule's counts, twice them for the exact pulse, 0 for the
// table-only evaluators.
unsigned direct_terms_limit(const Evaluator &e, unsigned n);

// Largest harmonic count the bounds cover.
inline constexpr unsigned max_bounded_n = 5000;

}  // namespace fuzz
