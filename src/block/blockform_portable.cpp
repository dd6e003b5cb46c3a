// The kernel's block forms on any processor: four lanes of the compiler's
// generic vectors (SSE2 on any x86-64, NEON on ARM).
#include "block/kernel.h"

namespace {

struct t_lanes4 : t_ondavi_lanes<4> {
    // Each lane's four points, one lane after the other.  (With NEON a
    // transpose of four 128-bit loads would do it in fewer instructions; it
    // cannot be measured here, so the generic form serves.)
    [[gnu::always_inline]] static bool any(I mask) { return (mask[0] | mask[1] | mask[2] | mask[3]) != 0; }
    template <class At>
    [[gnu::always_inline]] static void points(At at, F *y)
    {
        float point[4][width];
        for (int j = 0; j < width; ++j)
            for (int k = 0; k < 4; ++k)
                point[k][j] = at(j)[k];
        std::memcpy(y, point, sizeof point);
    }
};

#include "block/kernel.inc"

using t_forms = t_kernel<t_lanes4, ONDAVI_TABSIZE>;

}  // namespace

t_ondavi_blockfunc ondavi_blockform_portable(unsigned entry, bool approximate, bool fine)
{
    return entry < ONDAVI_NWAVES ? t_forms::forms[ondavi_formindex(entry, approximate, fine)] : nullptr;
}
