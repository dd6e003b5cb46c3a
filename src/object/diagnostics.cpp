// Diagnostic messages: they only read the record and the shared tables and
// post what they find.
#include <algorithm>

#include "object/convert.h"
#include "object/ondavi.h"
#include "waves/tablechoice.h"

namespace {

// The harmonic count "print" reports: the cutoff alone over the frequency
// (no Nyquist fallback), 0 for a quotient that is not positive, saturated
// at 4294967295, capped by the maximum.
unsigned int print_count(const t_ondavi *x, float frequency)
{
    const float q = x->x_cutoff / frequency;
    return std::min(ondavi::saturate_unsigned(q > 0.0f ? q : 0.0f), x->x_maxharmonics);
}

// Each harmonic's term of the series at a quarter cycle.  The counter runs
// in 64 bits so that a count of 4294967295 still ends.
void post_terms(t_partialfunc partial, unsigned int n)
{
    for (unsigned long long k = 1; k <= n; ++k) {
        const auto h = static_cast<unsigned int>(k);
        post("ondavi~: %u\t%f", h, static_cast<double>(partial(h, h, 0.25f)));
    }
}

}  // namespace

void ondavi_print(t_ondavi *x, t_floatarg frequency)
{
    const unsigned int n = print_count(x, ondavi::single(frequency));
    // The top harmonic of the table the exact evaluators interpolate for n,
    // whichever evaluator this instance runs.
    const unsigned int top = ondavi_nearesttable(n).top;
    post("ondavi~: nearest harmonics is %d of %u", static_cast<int>(top), n);
    // Approximate evaluators sum no series, so they have no terms to list.
    const t_ondavi_waveentry entry = ondavi_waveentry(x->x_wave);
    if (entry.index >= 0 && !entry.approximate)
        post_terms(ondavi_catalogue[entry.index].partial, n);
}

void ondavi_testsine(t_ondavi *, t_floatarg value)
{
    const float phase = ondavi::single(value);
    const double p = phase;
    // Linear interpolation between the table points around the phase, split
    // the same way the 4-point lookup splits it.
    const t_ondavi_split split = ondavi_phasesplit(phase);
    const float *s = ondavi_sin_table + split.index;
    const float slope = s[2] - s[1];
    const float linear = s[1] + split.fraction * slope;
    post("ondavi~: linear sin(2pi %f) = %f", p, static_cast<double>(linear));
    post("ondavi~: 4point sin(2pi %f) = %f", p, ondavi_sin(phase));
    post("ondavi~:   real sin(2pi %f) = %f", p, ondavi_libm_sin(p * 6.283185307179586));
}
