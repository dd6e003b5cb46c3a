/*
 * Holds the built tables against their derived limits: each sine point against the ideal sine,
 * then each point of the four wave banks against a limit set by its series and harmonic count, so
 * the tables must exist before the call.
 */
#include "table_checks.h"

#include "bounds.h"

#include <cmath>

namespace fuzz {

void require_tables_within_bounds()
{
    FUZZ_REQUIRE(ondavi_sin_table != nullptr);
    for (unsigned j = 0; j < ONDAVI_TABPOINTS; ++j) {
        // Shifted by one point: j = 1 gives sin 0, j = 513 gives sin(pi/2) = 1.
        const double ideal = std::sin(2 * 3.14159265358979323846 * (static_cast<double>(j) - 1) / 2048);
        FUZZ_REQUIRE(std::fabs(ondavi_sin_table[j] - ideal) <= sine_point_bound());
    }
    struct {
        float **bank;
        Series series;
    } const banks[] = {{ondavi_sawwave_table, Series::saw},
                       {ondavi_square_table, Series::square},
                       {ondavi_triangle_table, Series::triangle},
                       {ondavi_sawtriangle_table, Series::sawtriangle}};
    for (const auto &b : banks) {
        FUZZ_REQUIRE(b.bank != nullptr);
        for (unsigned g = 0; g < ONDAVI_NTABLES; ++g) {
            const double limit = table_bound(b.series, ONDAVI_HARMSTEP * (g + 1));
            // A NaN point fails too, since its comparison is false.
            for (unsigned j = 0; j < ONDAVI_TABPOINTS; ++j)
                FUZZ_REQUIRE(std::fabs(b.bank[g][j]) <= limit);
        }
    }
}

}  // namespace fuzz
