// The sync and phase-modulation modes' block: the engine for
// any processor, and the choice between it and the AVX2 build.
#include "block/residual.h"

#include "numeric/accumulator.h"
#include "waves/catalogue.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {
#include "block/residual_engine.inc"
}  // namespace

t_ondavi_residualvoice ondavi_residual_start()
{
    t_ondavi_residualvoice s{};
    s.shape = -1;
    return s;
}

template <typename Sample>
void ondavi_residual_block(const t_ondavi_residualblock<Sample> &b, t_ondavi_isa isa)
{
    if (isa == t_ondavi_isa::avx2 && ondavi_cpu_has_avx2())
        ondavi_residual_block_avx2(b);
    else
        run_block(b);
}

template void ondavi_residual_block<float>(const t_ondavi_residualblock<float> &, t_ondavi_isa);
template void ondavi_residual_block<double>(const t_ondavi_residualblock<double> &, t_ondavi_isa);
