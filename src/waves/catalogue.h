// The waveform catalogue: the one list of the waveforms.  Each is written
// once, with its name, its two evaluators, its series (and so its bank and
// partial sum) and its shape (and so, with the series, its twins on the fine
// table set); creation, "type", "approximate", "print", the block path's
// dispatch and the block forms of every processor read it, so a waveform is
// added here and in the evaluators that compute it.
#pragma once

#include "numeric/constants.h"
#include "tables/banks.h"
#include "waves/evaluators.h"
#include "waves/naive.h"

// How a waveform's value follows from its series' value: as it is, negated
// (the falling sawtooth), or the pulse, the difference of two falling
// sawtooths `width` apart plus an offset.
enum class t_ondavi_shape { plain, negated, pulse };

struct t_ondavi_wave {
    const char *name;
    t_wavefunc exact;
    t_wavefunc approximate;
    float ***bank;
    t_partialfunc partial;
    t_ondavi_series series;
    t_ondavi_shape shape;
    t_ondavi_naive naive;  // the shape the sync and phase-modulation modes render
};

template <typename Func>
struct t_ondavi_wavepair {
    Func exact, approximate;
};

constexpr t_ondavi_wave ondavi_wave(const char *name, t_ondavi_wavepair<t_wavefunc> wave, t_ondavi_series series,
                                    t_ondavi_shape shape, t_ondavi_naive naive)
{
    return {name,  wave.exact, wave.approximate, ondavi_bankof(series).bank, ondavi_bankof(series).partial, series,
            shape, naive};
}

// "pulse" is built from two falling sawtooths, so it shares the sawtooth's
// bank and series.
inline constexpr t_ondavi_wave ondavi_catalogue[] = {
    ondavi_wave("saw", {ondavi_saw, ondavi_saw_aprox}, t_ondavi_series::saw, t_ondavi_shape::negated,
                ondavi_naive::saw),
    ondavi_wave("rsaw", {ondavi_rsaw, ondavi_rsaw_aprox}, t_ondavi_series::saw, t_ondavi_shape::plain,
                ondavi_naive::rsaw),
    ondavi_wave("square", {ondavi_square, ondavi_square_aprox}, t_ondavi_series::square, t_ondavi_shape::plain,
                ondavi_naive::square),
    ondavi_wave("triangle", {ondavi_triangle, ondavi_triangle_aprox}, t_ondavi_series::triangle, t_ondavi_shape::plain,
                ondavi_naive::triangle),
    ondavi_wave("sawtriangle", {ondavi_sawtriangle, ondavi_sawtriangle_aprox}, t_ondavi_series::sawtriangle,
                t_ondavi_shape::plain, ondavi_naive::sawtriangle),
    ondavi_wave("pulse", {ondavi_pulse, ondavi_pulse_aprox}, t_ondavi_series::saw, t_ondavi_shape::pulse,
                ondavi_naive::pulse),
};
inline constexpr unsigned ONDAVI_NWAVES = sizeof ondavi_catalogue / sizeof ondavi_catalogue[0];

// Looks a name up by exact string equality; null when it is not listed.
const t_ondavi_wave *ondavi_findwavename(const char *name);
// The evaluator a listed waveform runs with the given approximate flag, and
// its twin on the fine set (derived from the entry's series and shape).
t_wavefunc ondavi_selectwave(const t_ondavi_wave *wave, int approximate);
t_finewavefunc ondavi_selectfine(const t_ondavi_wave *wave, int approximate);

// Which entry an evaluator is, and whether it is the approximate one: the
// record holds only the evaluator, so the block path and "print" find its
// entry here once and go on by the index.  -1 for any other function.
struct t_ondavi_waveentry {
    int index;
    bool approximate;
};
t_ondavi_waveentry ondavi_waveentry(t_wavefunc wave);
