// Checks shared by the fuzz targets: every table read stays inside its
// table, and a counting sine source that checks each argument it is given.
#pragma once

#include "fuzz_input.h"
#include "object/ondavi.h"

#include <cmath>

namespace fuzz {

// A read at this phase uses points index .. index + 3 of a 2051-point table:
// inside it exactly when the index is at most 2047.  The fraction must lie
// in [0, 1] for the interpolation to stay between its two middle points.
inline void require_read_inside(float phase)
{
    const t_ondavi_split split = ondavi_phasesplit(phase);
    FUZZ_REQUIRE(split.index <= ONDAVI_TABSIZE - 1);
    FUZZ_REQUIRE(split.fraction >= 0.0f && split.fraction <= 1.0f);
}

// Counts the evaluators' direct terms: installed in ondavi_sin in place of
// the four-point source, which it calls.
struct CountingSine {
    static inline unsigned long calls = 0;
    static double source(float x)
    {
        ++calls;
        require_read_inside(x);
        return ondavi_sin_4point(x);
    }
};

// Every point of every table within its derived bound (bounds.h); run once
// after a build.
void require_tables_within_bounds();

}  // namespace fuzz
