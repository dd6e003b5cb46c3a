// The evaluators' twins on the fine table set: the same harmonics, from
// longer tables.  Each entry's pair is derived from its series and its shape
// in the catalogue, so no list of waveforms is written here, and each is the
// exact or the approximate arithmetic read at a double-precision phase.
#include "waves/approximate.h"
#include "waves/catalogue.h"
#include "waves/exact.h"

#include <array>
#include <utility>

namespace {

template <t_ondavi_series S, t_ondavi_shape Shape, bool Approximate>
float ondavi_finewave(unsigned int n, double phase, float width)
{
    if constexpr (Shape == t_ondavi_shape::pulse) {
        if constexpr (Approximate)
            return ondavi_pulseaprox<true>(n, phase, width);
        else
            return ondavi_exactpulse<true>(n, phase, width);
    } else {
        const float v = Approximate ? ondavi_aprox<S, true>(n, phase) : ondavi_exact<S, true>(n, phase);
        return Shape == t_ondavi_shape::negated ? -v : v;
    }
}

using t_finepair = t_ondavi_wavepair<t_finewavefunc>;

template <unsigned... Entry>
constexpr std::array<t_finepair, ONDAVI_NWAVES> ondavi_finepairs(std::integer_sequence<unsigned, Entry...>)
{
    return {{{ondavi_finewave<ondavi_catalogue[Entry].series, ondavi_catalogue[Entry].shape, false>,
              ondavi_finewave<ondavi_catalogue[Entry].series, ondavi_catalogue[Entry].shape, true>}...}};
}

constexpr std::array<t_finepair, ONDAVI_NWAVES> finepairs =
    ondavi_finepairs(std::make_integer_sequence<unsigned, ONDAVI_NWAVES>{});

}  // namespace

// The pointer points into the catalogue: its offset is the entry's index.
t_finewavefunc ondavi_selectfine(const t_ondavi_wave *wave, int approximate)
{
    const t_finepair &pair = finepairs[static_cast<std::size_t>(wave - ondavi_catalogue)];
    return approximate ? pair.approximate : pair.exact;
}
