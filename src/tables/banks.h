// The four wavetable banks, one per series, and the list of them that the
// table build, the teardown and the waveform catalogue read.
#pragma once

#include "numeric/constants.h"
#include "numeric/terms.h"
#include "tables/fine.h"
#include "tables/partials.h"

#include <type_traits>

// Banks: ONDAVI_NTABLES wavetables each; table g holds harmonics 1..8(g+1).
extern float **ondavi_sawwave_table;
extern float **ondavi_triangle_table;
extern float **ondavi_square_table;
extern float **ondavi_sawtriangle_table;

bool ondavi_dmakewavetable(float **bank, unsigned int g, t_partialfunc partial);

// One bank per series (t_ondavi_series), in the series' order.
inline constexpr unsigned ONDAVI_NBANKS = 4;

struct t_ondavi_bank {
    t_ondavi_series series;
    float ***bank;
    float ***fine;  // the same series' fine bank
    t_partialfunc partial;
    // Odd harmonics only: the excess of a table over N harmonics starts at
    // the first odd number above N.
    bool odd;
};
inline constexpr t_ondavi_bank ondavi_banks[ONDAVI_NBANKS] = {
    {t_ondavi_series::saw, &ondavi_sawwave_table, &ondavi_fine_sawwave_table, ondavi_sawwavepart, false},
    {t_ondavi_series::triangle, &ondavi_triangle_table, &ondavi_fine_triangle_table, ondavi_trianglepart, true},
    {t_ondavi_series::square, &ondavi_square_table, &ondavi_fine_square_table, ondavi_squarepart, true},
    {t_ondavi_series::sawtriangle, &ondavi_sawtriangle_table, &ondavi_fine_sawtriangle_table, ondavi_sawtrianglepart,
     false},
};

inline constexpr const t_ondavi_bank &ondavi_bankof(t_ondavi_series series)
{
    return ondavi_banks[static_cast<unsigned>(series)];
}

// Table g of a series' bank, or of its fine bank, with its size.
template <bool Fine>
inline t_ondavi_tableref ondavi_seriestable(t_ondavi_series series, unsigned g)
{
    const t_ondavi_bank &b = ondavi_bankof(series);
    if constexpr (Fine)
        return {(*b.fine)[g], ondavi_finesize(series, g)};
    else
        return {(*b.bank)[g], ONDAVI_TABSIZE};
}

// The phase the evaluators of the banks (single precision) and of the fine
// set (double) read their tables at.
template <bool Fine>
using t_ondavi_phase = std::conditional_t<Fine, double, float>;
