// Inputs no signal routine should produce: phases and widths that are NaN,
// infinite, huge or negative.  No evaluator may read outside a table (the
// sanitizer build checks every read).
#include "core_tables.h"

#include <cmath>
#include <limits>

namespace {

using WildInput = ondavi_test::CoreTables;

// Every evaluator, fed phases and widths no signal routine should produce,
// reads inside its tables (the sanitizer build watches) and, for a finite
// width, gives a finite sample.
TEST_F(WildInput, EveryEvaluatorStaysInsideItsTables)
{
    const t_wavefunc all[] = {ondavi_saw,
                              ondavi_rsaw,
                              ondavi_square,
                              ondavi_triangle,
                              ondavi_sawtriangle,
                              ondavi_pulse,
                              ondavi_saw_aprox,
                              ondavi_rsaw_aprox,
                              ondavi_square_aprox,
                              ondavi_triangle_aprox,
                              ondavi_sawtriangle_aprox,
                              ondavi_pulse_aprox};
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max(), tiny = std::numeric_limits<float>::denorm_min();
    const float phases[] = {nan,     inf,         -inf,  big,   -big, 1e30f,           -1e30f,   255.99998f,
                            -256.0f, 1e6f + 0.5f, -0.3f, -tiny, tiny, 1.0f - 0x1p-24f, -0x1p-37f};
    // (Widths near the float limit would overflow the offset 2 width - 1.)
    const float widths[] = {0.0f, 1.0f, -5.0f, 7.5f, 1e30f, -1e30f, -0x1p-37f};
    for (t_wavefunc wave : all)
        for (unsigned n : {0u, 1u, 12u, 13u, 1104u, 1109u})
            for (float p : phases)
                for (float w : widths)
                    ASSERT_TRUE(std::isfinite(wave(n, p, w))) << "N=" << n << " phase " << p << " width " << w;
    for (t_wavefunc wave : all) {
        wave(12, 0.3f, nan);
        wave(12, 0.3f, inf);
        wave(12, nan, nan);
    }
}

}  // namespace
