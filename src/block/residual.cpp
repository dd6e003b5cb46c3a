// The sync and phase-modulation modes' block: the engine for
// any processor, and the choice between it and the AVX2 and AVX-512
// builds.
#include "block/residual_engine.h"

namespace {

struct t_markbits {
    static uint64_t word(const int32_t *mark)
    {
        uint64_t bits = 0;
        for (int k = 0; k < 64; ++k)
            bits |= static_cast<uint64_t>(mark[k] & 1) << k;
        return bits;
    }
    // The 64 marks of falls from before (the sample before now[0]) on: bit
    // k where now[k] is below the sample before it.
    static uint64_t falls(const float *now, float before)
    {
        uint64_t bits = now[0] < before ? 1 : 0;
        for (int k = 1; k < 64; ++k)
            bits |= static_cast<uint64_t>(now[k] < now[k - 1] ? 1 : 0) << k;
        return bits;
    }
};

#include "block/residual_engine.inc"
}  // namespace

t_ondavi_residualvoice ondavi_residual_start()
{
    t_ondavi_residualvoice s{};
    s.shape = -1;
    return s;
}

namespace {

template <typename Sample>
void run_build(const t_ondavi_residualbuild &build, const t_ondavi_residualblock<Sample> &b)
{
    if constexpr (std::is_same_v<Sample, float>)
        build.single(b);
    else
        build.wide(b);
}

}  // namespace

template <typename Sample>
void ondavi_residual_block(const t_ondavi_residualblock<Sample> &b, [[maybe_unused]] t_ondavi_isa isa)
{
#if ONDAVI_X86
#if ONDAVI_AVX512
    if (isa == t_ondavi_isa::avx512 && ondavi_cpu_has_avx512())
        return run_build(ondavi_residual_avx512, b);
#endif
    if (isa != t_ondavi_isa::baseline && ondavi_cpu_has_avx2())
        return run_build(ondavi_residual_avx2, b);
#endif
    run_block(b);
}

template void ondavi_residual_block<float>(const t_ondavi_residualblock<float> &, t_ondavi_isa);
template void ondavi_residual_block<double>(const t_ondavi_residualblock<double> &, t_ondavi_isa);
