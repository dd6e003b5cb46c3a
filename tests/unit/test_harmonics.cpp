// An independent check that table plus correction holds exactly N harmonics:
// each exact evaluator against a slow sum of sines in double precision, close
// to it at N and measurably away from it at the neighbouring counts.
#include "core_tables.h"
#include "slow_series.h"

#include <cmath>

namespace {

using namespace ondavi_test;

struct Member {
    const char *name;
    t_wavefunc wave;
    Series series;
    bool odd;
};

const Member members[] = {
    {"rsaw", ondavi_rsaw, Falling, false},
    {"saw", ondavi_saw, Rising, false},
    {"square", ondavi_square, Square, true},
    {"triangle", ondavi_triangle, Triangle, true},
    {"sawtriangle", ondavi_sawtriangle, SawTriangle, false},
};

// The table's cumulative single-precision sums and the sine table's drift
// keep every evaluator within about 3e-5 of the true series.
constexpr double tolerance = 4e-5;

// The largest distance, over the phases, between the evaluator at N and the
// slow sum of `count` harmonics.
double distance(const Member &m, unsigned n, unsigned count, const std::vector<float> &phases)
{
    double worst = 0;
    for (float phase : phases)
        worst = std::max(worst, std::fabs(m.wave(n, phase, 0.0f) - slow_sum(m.series, count, phase)));
    return worst;
}

// The nearest counts below and above N whose series differ from N's, each
// with the harmonic that makes the difference.
struct Neighbour {
    unsigned count, harmonic;
};
std::vector<Neighbour> neighbours(const Member &m, unsigned n)
{
    if (!m.odd) {
        std::vector<Neighbour> out{{n + 1, n + 1}};
        if (n > 0)
            out.push_back({n - 1, n});
        return out;
    }
    const unsigned top = n % 2 ? n : (n ? n - 1 : 0);  // highest odd harmonic kept, or none
    const unsigned next = top ? top + 2 : 1;
    std::vector<Neighbour> out{{next, next}};
    if (top > 0)
        out.push_back({top - 1, top});
    return out;
}

void check_counts(const std::vector<unsigned> &counts, const std::vector<float> &phases)
{
    for (const Member &m : members)
        for (unsigned n : counts) {
            SCOPED_TRACE(std::string(m.name) + " N=" + std::to_string(n));
            EXPECT_LT(distance(m, n, n, phases), tolerance);
            for (const Neighbour &c : neighbours(m, n)) {
                // Only where the tolerance can see the harmonic at all: the
                // triangle's 1/k^2 terms sink below it above about k = 80.
                if (term_size(m.series, c.harmonic) > 3 * tolerance) {
                    EXPECT_GT(distance(m, n, c.count, phases), tolerance) << "count " << c.count;
                }
            }
        }
}

using Harmonics = CoreTables;

TEST_F(Harmonics, EveryCountUpTo48)
{
    std::vector<unsigned> counts;
    for (unsigned n = 0; n <= 48; ++n)
        counts.push_back(n);
    check_counts(counts, grid_phases());
    check_counts(counts, off_grid_phases());
}

TEST_F(Harmonics, CountsUpTo1200)
{
    std::vector<unsigned> counts{60,   61,   99,   100,  101,  250,  251,  500,  507,  777,  1000, 1099, 1100,
                                 1101, 1103, 1104, 1105, 1106, 1107, 1108, 1109, 1110, 1150, 1199, 1200};
    check_counts(counts, grid_phases());
}

}  // namespace
