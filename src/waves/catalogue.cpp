// Lookups in the waveform catalogue (catalogue.h).
#include "waves/catalogue.h"

#include <cstring>

// Exact byte equality: no case folding and no prefix match, so "Saw" or
// "sawt" are unknown names.
const t_ondavi_wave *ondavi_findwavename(const char *name)
{
    if (!name)
        return nullptr;
    for (const t_ondavi_wave &wave : ondavi_catalogue)
        if (std::strcmp(wave.name, name) == 0)
            return &wave;
    return nullptr;
}

// Any nonzero flag means approximate, not only 1: the creation argument may
// leave any integer in x_approximate.
t_wavefunc ondavi_selectwave(const t_ondavi_wave *wave, int approximate)
{
    return approximate ? wave->approximate : wave->exact;
}

t_ondavi_waveentry ondavi_waveentry(t_wavefunc wave)
{
    for (unsigned i = 0; i < ONDAVI_NWAVES; ++i) {
        if (ondavi_catalogue[i].exact == wave)
            return {static_cast<int>(i), false};
        if (ondavi_catalogue[i].approximate == wave)
            return {static_cast<int>(i), true};
    }
    return {-1, false};
}
