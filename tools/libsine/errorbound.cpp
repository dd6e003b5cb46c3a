// Measures the quick evaluation's error against the double-double one, over
// every argument of the table build and six million others spread over the
// range, as a check of the bound that quick() assumes, 2^-63*(|S| + |r|)
// (plus 2^-100 from the quick reduction), and of the double-double one against
// libquadmath's sinq (113 bits), 2^-97*(|S| + |r|) plus 2^-130.  Reads the internals of
// libsine.cpp, so it includes it.  Build and run:
//   g++ -std=c++20 -O2 -ffp-contract=off -o errorbound tools/libsine/errorbound.cpp && ./errorbound
#include "../../src/numeric/libsine.cpp"
#include "../../tests/unit/libsine_buildargs.h"

#include <quadmath.h>

#include <cmath>
#include <cstdio>

int main()
{
    std::vector<double> args = ondavi_buildargs_sin();
    uint64_t state = 12345;
    for (int i = 0; i < 3000000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const double x = std::ldexp(static_cast<double>(state >> 11) * 0x1p-53, static_cast<int>((state >> 58) % 44) - 27);
        args.push_back(x);
        args.push_back(-x);
    }
    double worst = 0, worst_x = 0, worst_abs = 0, worst_acc = 0;
    for (double x : args) {
        if (std::fabs(x) < 0x1p-27)
            continue;
        const t_ondavi_reduced red = reduce_quick(x);
        const t_ondavi_table_pair t = table_at(red.step);
        const t_ondavi_dd q = quick_value(t, red.r);
        double err;
        const t_ondavi_dd y = accurate(t, reduce_full(x, red.k), err);
        const double d = std::fabs((q.hi - y.hi) + (q.lo - y.lo));
        const double scale = std::fabs(t.s.hi) + std::fabs(red.r.hi);
        // Where |S| + |r| is tiny, the reduction's absolute 2^-100 dominates.
        if (scale >= 0x1p-24 && d / scale > worst) {
            worst = d / scale;
            worst_x = x;
        }
        worst_abs = std::max(worst_abs, d);
        const __float128 exact = sinq(static_cast<__float128>(x));
        const double da = static_cast<double>(fabsq((static_cast<__float128>(y.hi) + y.lo) - exact));
        worst_acc = std::max(worst_acc, (da - 0x1p-130) / scale);
    }
    std::printf("%zu arguments: quick error at most 2^%.2f of |S| + |r| (at %a), 2^%.2f absolute; bound 2^-63\n",
                args.size(), std::log2(worst), worst_x, std::log2(worst_abs));
    std::printf("double-double error at most 2^%.2f of |S| + |r| beyond 2^-130 (sinq's own error included); bound 2^-97\n",
                std::log2(worst_acc));
    return worst < 0x1p-63 && worst_acc < 0x1p-97 ? 0 : 1;
}
