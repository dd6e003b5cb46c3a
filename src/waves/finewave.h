// A waveform's value on the fine table set from its series and its shape,
// exact or approximate: the twelve fine evaluators are this.
#pragma once

#include "waves/approximate.h"
#include "waves/catalogue.h"
#include "waves/exact.h"

template <t_ondavi_series S, t_ondavi_shape Shape, bool Approximate>
[[gnu::always_inline]] inline float ondavi_finevalue(unsigned int n, double phase, float width)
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
