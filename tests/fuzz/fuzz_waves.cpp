// Fuzzes the twelve evaluators with arbitrary harmonic counts (0 to 5000),
// phases and widths (NaN, infinities, denormals, negative and huge values
// among them).
//
// Properties, for every call:
// - no sanitizer finding, and every table read inside its table (the phase,
//   phase + width, and every argument the sine source receives);
// - the direct terms (sine-source calls) within the nearest-table rule's
//   counts, none for the table-only evaluators;
// - for any phase (and, for the pulse, a width in [-2, 3]) the result is
//   finite and within the derived bound of bounds.cpp;
// - "saw" is exactly the negation of "rsaw", for both kinds.
#include "bounds.h"
#include "fuzz_input.h"
#include "table_checks.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

unsigned pick_count(fuzz::Input &in)
{
    switch (in.byte() % 4) {
    case 0:
        return in.below(fuzz::max_bounded_n + 1);
    case 1:
        return in.below(24);  // below and around the first tables
    case 2:
        return 1096 + in.below(20);  // around the last table
    default: {                       // within 4 of a table's count
        const unsigned c = 8 * in.below(140) + in.below(9);
        return c >= 4 ? c - 4 : c;
    }
    }
}

float pick_width(fuzz::Input &in)
{
    if (in.byte() % 2)
        return in.any_float();
    return -2.0f + 5.0f * static_cast<float>(in.u16()) / 65535.0f;  // inside [-2, 3]
}

void check_call(const fuzz::Evaluator &e, unsigned n, float phase, float width)
{
    fuzz::require_read_inside(phase);
    if (e.pulse)
        fuzz::require_read_inside(phase + width);

    fuzz::CountingSine::calls = 0;
    const float out = e.fn(n, phase, width);
    FUZZ_REQUIRE(fuzz::CountingSine::calls <= fuzz::direct_terms_limit(e, n));

    const bool bounded = !e.pulse || (std::isfinite(phase) && width >= -2.0f && width <= 3.0f);
    if (bounded) {
        FUZZ_REQUIRE(std::isfinite(out));
        const float x = std::isfinite(phase) ? phase : 1e38f;
        FUZZ_REQUIRE(std::fabs(out) <= fuzz::result_bound(e, n, x, width));
    }
}

// saw(n, x) == -rsaw(n, x) to the bit, exact and approximate alike.
void check_saw_pair(unsigned n, float phase)
{
    FUZZ_REQUIRE(std::bit_cast<uint32_t>(ondavi_saw(n, phase, 0.0f)) ==
                 std::bit_cast<uint32_t>(-ondavi_rsaw(n, phase, 0.0f)));
    FUZZ_REQUIRE(std::bit_cast<uint32_t>(ondavi_saw_aprox(n, phase, 0.0f)) ==
                 std::bit_cast<uint32_t>(-ondavi_rsaw_aprox(n, phase, 0.0f)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::init_bounds();
    FUZZ_REQUIRE(ondavi_maketables());
    ondavi_count = 1;  // as the creation method counts the instance
    fuzz::require_tables_within_bounds();
    ondavi_sin = fuzz::CountingSine::source;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    // At most 64 calls per input keeps each run short; the counts above 1108
    // cost one sine per harmonic beyond 1104.
    for (int call = 0; call < 64 && !in.empty(); ++call) {
        const fuzz::Evaluator &e = fuzz::evaluators[in.byte() % 12];
        const unsigned n = pick_count(in);
        const float phase = in.any_float();
        const float width = e.pulse ? pick_width(in) : in.any_float();
        check_call(e, n, phase, width);
        if (e.series == fuzz::Series::saw && !e.pulse)
            check_saw_pair(n, phase);
    }
    return 0;
}
