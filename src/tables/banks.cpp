// The four wavetable banks and the build of one wavetable.
//
// Table g of a bank holds harmonics 1 .. 8(g + 1) of its series.  Tables are
// built cumulatively, each from the previous one plus the next eight
// harmonics, so a whole bank costs eight harmonics per point and table rather
// than up to 1104.
#include "tables/banks.h"

#include "numeric/host.h"

float **ondavi_sawwave_table = nullptr;
float **ondavi_triangle_table = nullptr;
float **ondavi_square_table = nullptr;
float **ondavi_sawtriangle_table = nullptr;

bool ondavi_dmakewavetable(float **bank, unsigned int g, t_partialfunc partial)
{
    float *table = static_cast<float *>(ondavi_host_getbytes(ONDAVI_TABPOINTS * sizeof(float)));
    bank[g] = table;
    if (!table)
        return false;
    const float *previous = g ? bank[g - 1] : nullptr;
    const unsigned first = ONDAVI_HARMSTEP * g + 1, last = ONDAVI_HARMSTEP * (g + 1);
    // Point j lies at phase (j - 1)/2048; every such phase below 2 is a float,
    // so the running sum stays exact.
    constexpr float step = 1.0f / ONDAVI_TABSIZE;
    float phase = -step;
    for (unsigned j = 0; j < ONDAVI_TABPOINTS; ++j) {
        const float harmonics = partial(first, last, phase);
        table[j] = previous ? harmonics + previous[j] : harmonics;
        phase = phase + step;
    }
    return true;
}
