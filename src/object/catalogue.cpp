// The waveform catalogue: the one table that pairs each waveform name with
// its evaluators, its bank and its series.  Creation, "type", "approximate"
// and "print" all consult it, so a waveform is added in one place.
#include "catalogue.h"

#include <cstring>

namespace {

// "pulse" is built from two falling sawtooths, so it shares the sawtooth's
// bank and series.
const t_ondavi_wave catalogue[] = {
    {"saw", ondavi_saw, ondavi_saw_aprox, &ondavi_sawwave_table, ondavi_sawwavepart},
    {"rsaw", ondavi_rsaw, ondavi_rsaw_aprox, &ondavi_sawwave_table, ondavi_sawwavepart},
    {"square", ondavi_square, ondavi_square_aprox, &ondavi_square_table, ondavi_squarepart},
    {"triangle", ondavi_triangle, ondavi_triangle_aprox, &ondavi_triangle_table,
     ondavi_trianglepart},
    {"sawtriangle", ondavi_sawtriangle, ondavi_sawtriangle_aprox, &ondavi_sawtriangle_table,
     ondavi_sawtrianglepart},
    {"pulse", ondavi_pulse, ondavi_pulse_aprox, &ondavi_sawwave_table, ondavi_sawwavepart},
};

}  // namespace

// Exact byte equality: no case folding and no prefix match, so "Saw" or
// "sawt" are unknown names.
const t_ondavi_wave *ondavi_findwave(const t_symbol *name) {
    if (!name || !name->s_name) return nullptr;
    for (const t_ondavi_wave &wave : catalogue)
        if (std::strcmp(wave.name, name->s_name) == 0) return &wave;
    return nullptr;
}

// Any nonzero flag means approximate, not only 1: the creation argument may
// leave any integer in x_approximate.
t_wavefunc ondavi_selectwave(const t_ondavi_wave *wave, int approximate) {
    return approximate ? wave->approximate : wave->exact;
}

t_partialfunc ondavi_exactpartial(t_wavefunc wave) {
    for (const t_ondavi_wave &entry : catalogue)
        if (entry.exact == wave) return entry.partial;
    return nullptr;
}
