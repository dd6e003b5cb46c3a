// The evaluators' block forms against one evaluator call per sample, bit for
// bit: every evaluator, every harmonic count from 0 to 1200 and beyond the
// banks, phases across and outside one cycle, widths outside [0, 1], lanes
// of one count and of many, silent lanes, and every stretch length's tail.
#include <random>

#include "core_tables.h"
#include "fastpath_support.h"

namespace {

using namespace fastpath_test;

struct Lanes {
    std::vector<float> phase;
    std::vector<unsigned int> count;
    std::vector<uint32_t> keep;
    std::vector<float> width;
};

// The lanes padded to whole vectors with silent ones, as the first pass
// leaves them; uniform when every lane sounds and all share one count.
std::vector<float> evaluate(t_ondavi_blockfunc block, t_wavefunc wave, Lanes l)
{
    const size_t n = l.phase.size();
    bool uniform = true;
    for (size_t i = 0; i < n; ++i)
        uniform = uniform && l.keep[i] && l.count[i] == l.count[0];
    const size_t padded = (n + 7) / 8 * 8;
    l.phase.resize(padded, 0.0f);
    l.count.resize(padded, 0);
    l.keep.resize(padded, 0);
    // A uniform stretch leaves keep and all counts but the first unset.
    if (uniform)
        for (size_t i = 0; i < padded; ++i) {
            l.keep[i] = 0;
            l.count[i] = i ? 77777 : l.count[0];
        }
    std::vector<float> out(n, -999.0f);
    block({l.phase.data(), l.count.data(), l.keep.data(), l.width.data(), out.data(), static_cast<int>(n), wave,
           uniform});
    return out;
}

::testing::AssertionResult matches(t_wavefunc wave, t_ondavi_isa isa, const Lanes &l)
{
    return same_samples(evaluate(ondavi_blockwave(wave, isa), wave, l), evaluate(ondavi_block_each, wave, l));
}

// 64 lanes of count n at the awkward phases, the widths turned by n.
Lanes one_count(unsigned int n)
{
    Lanes l{awkward_phases(), std::vector<unsigned int>(64, n), std::vector<uint32_t>(64, ~0u), awkward_widths()};
    std::rotate(l.width.begin(), l.width.begin() + n % 64, l.width.end());
    return l;
}

class FastLanes : public ondavi_test::CoreTables {};

TEST_F(FastLanes, EveryCountFrom0To1200)
{
    for (const Evaluator &e : evaluators())
        for (t_ondavi_isa isa : isas())
            for (unsigned int n = 0; n <= 1200; ++n)
                ASSERT_TRUE(matches(e.wave, isa, one_count(n))) << e.name << " " << isa_name(isa) << " N=" << n;
}

// Counts that "max" allows above the banks: more direct terms than a plan
// holds go through the evaluator itself, sample by sample.
TEST_F(FastLanes, CountsBeyondTheBanks)
{
    for (const Evaluator &e : evaluators())
        for (t_ondavi_isa isa : isas())
            for (unsigned int n : {1201u, 1224u, 1225u, 1500u, 5000u})
                ASSERT_TRUE(matches(e.wave, isa, one_count(n))) << e.name << " " << isa_name(isa) << " N=" << n;
}

// A whole stretch at counts whose plans take off so many terms (the lowest
// counts, below the first table's eight harmonics) that their rows fill the
// pool in chunks shorter than the stretch, the last one partial.
TEST_F(FastLanes, ManyTermsInSeveralChunks)
{
    // The awkward phases, then random ones, so that no chunk's lanes repeat
    // another's.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> any(-1.0f, 2.0f);
    const std::vector<float> widths = awkward_widths();
    Lanes l{awkward_phases(), {}, {}, {}};
    while (l.phase.size() < static_cast<size_t>(ONDAVI_STRETCH))
        l.phase.push_back(any(random));
    for (size_t i = 0; i < l.phase.size(); ++i)
        l.width.push_back(widths[i * 3 % widths.size()]);
    l.keep.assign(l.phase.size(), ~0u);
    for (const Evaluator &e : evaluators())
        for (t_ondavi_isa isa : isas())
            for (unsigned int n : {0u, 1u, 3u}) {
                l.count.assign(l.phase.size(), n);
                ASSERT_TRUE(matches(e.wave, isa, l)) << e.name << " " << isa_name(isa) << " N=" << n;
            }
}

// The approximate forms' table choice for any count, up to the largest.
TEST_F(FastLanes, ApproximateCountsUpToTheLargest)
{
    for (const Evaluator &e : evaluators()) {
        if (is_exact(e.wave))
            continue;
        for (t_ondavi_isa isa : isas())
            for (unsigned int n : {1103u, 1104u, 1111u, 1112u, 16777216u, 16777217u, 4294967295u})
                ASSERT_TRUE(matches(e.wave, isa, one_count(n))) << e.name << " " << isa_name(isa) << " N=" << n;
    }
}

// Lanes of different counts side by side (a fast sweep), some of them
// silent, in stretches of every length up to a few vectors and around the
// stretch size, so every tail is met.
TEST_F(FastLanes, MixedCountsSilenceAndTails)
{
    std::mt19937 random(3);
    // Counts of one table (16 to 23) mixed, with or without silent lanes:
    // the approximate forms take them as one run.
    std::uniform_int_distribution<unsigned int> any(0, 1200), near(1090, 1110), one_table(16, 23), silent(0, 7);
    const std::vector<float> phases = awkward_phases(), widths = awkward_widths();
    std::vector<int> lengths;
    for (int n = 1; n <= 40; ++n)
        lengths.push_back(n);
    for (int n : {63, 64, 65, 255, 256})
        lengths.push_back(n);
    for (const Evaluator &e : evaluators())
        for (t_ondavi_isa isa : isas())
            for (int length : lengths) {
                Lanes l;
                for (int i = 0; i < length; ++i) {
                    l.phase.push_back(phases[(i * 7 + length) % phases.size()]);
                    l.width.push_back(widths[(i * 5 + length) % widths.size()]);
                    const int kind = length % 3;
                    l.count.push_back(kind == 0 ? near(random) : kind == 1 ? one_table(random) : any(random));
                    const bool quiet = silent(random) == 0 && !(kind == 1 && length % 4 == 1);
                    l.keep.push_back(quiet ? 0u : ~0u);
                }
                ASSERT_TRUE(matches(e.wave, isa, l)) << e.name << " " << isa_name(isa) << " length " << length;
            }
}

// The exact block forms read the sine table directly; with another sine
// source in place (as some tests do) they hand every sample to the
// evaluator, which calls that source.
TEST_F(FastLanes, ExactFormsStepAsideForAnotherSineSource)
{
    const ondavi_test::SineSource real(ondavi_sin_real);
    for (const Evaluator &e : evaluators()) {
        if (is_exact(e.wave)) {
            for (t_ondavi_isa isa : {t_ondavi_isa::baseline, t_ondavi_isa::avx2, t_ondavi_isa::avx512})
                EXPECT_EQ(ondavi_blockwave(e.wave, isa), ondavi_block_each) << e.name << " " << isa_name(isa);
        }
        for (t_ondavi_isa isa : isas())
            EXPECT_TRUE(matches(e.wave, isa, one_count(12))) << e.name << " " << isa_name(isa);
    }
}

float not_in_the_catalogue(unsigned int n, float phase, float width) { return phase * width + static_cast<float>(n); }

TEST_F(FastLanes, AnyOtherEvaluatorRunsSampleBySample)
{
    for (t_ondavi_isa isa : {t_ondavi_isa::baseline, t_ondavi_isa::avx2, t_ondavi_isa::avx512})
        EXPECT_EQ(ondavi_blockwave(not_in_the_catalogue, isa), ondavi_block_each);
    // Every evaluator of the catalogue has a block form without AVX2 too.
    for (const Evaluator &e : evaluators())
        EXPECT_NE(ondavi_blockwave(e.wave, t_ondavi_isa::baseline), ondavi_block_each) << e.name;
}

}  // namespace
