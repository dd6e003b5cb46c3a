// The fine table set's block: one sample after another, each through the
// plain path's steps, with the wrapped accumulator in double precision for
// the fine evaluator.
#include "block/block.h"

#include "numeric/accumulator.h"

double ondavi_block_fine(t_finewavefunc wave, const t_ondavi_blockconst &c, double a, const float *frequency,
                         const float *width, float *out, int n)
{
    for (int i = 0; i < n; ++i) {
        // Both inputs are read before the output is written (shared buffers).
        const float f = frequency[i];
        const float pw = width[i];
        if (f > 0.0f) {
            const double phase = ondavi_wrap(a);
            a += static_cast<double>(f * c.inv);
            out[i] = wave(ondavi_harmoniccount(c.limit / f, c.maximum), phase, pw);
        } else {
            out[i] = 0.0f;
            a = ONDAVI_WRAPBIAS;
        }
    }
    return a;
}
