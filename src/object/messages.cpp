// Control messages: each changes the instance's record at once, and the
// signal routine sees the new value from its next block on.  Each number is
// taken in single precision (ondavi::single).
#include "object/convert.h"
#include "object/ondavi.h"

// No wrap here: the signal routine wraps the phase at its next block.
// Every voice takes the phase (voice 0's is x_phase).
void ondavi_ft1(t_ondavi *x, t_floatarg value)
{
    const float phase = ondavi::single(value);
    x->x_phase = phase;
    for (int k = 1; k < x->x_voices; ++k)
        x->x_voicephase[k] = phase;
}

// The name is kept even when it is not listed, so that a later "approximate"
// knows the current waveform is not one it can switch.
void ondavi_type(t_ondavi *x, t_symbol *name)
{
    x->x_type = name;
    if (const t_ondavi_wave *wave = ondavi_findwave(name))
        ondavi_setwave(x, ondavi_selectwave(wave, x->x_approximate));
    else
        pd_error(nullptr, "ondavi~: Uknown type %s, leaving as is", name->s_name);  // "Uknown": fixed text
}

// x_nyquist is 0 until the first block, so before it any cutoff passes.  A
// value below 1 stores a fixed frequency 1 Hz below the last block's limit.
void ondavi_cutoff(t_ondavi *x, t_floatarg value)
{
    const float cutoff = ondavi::single(value);
    if (x->x_nyquist != 0.0f && cutoff > x->x_nyquist) {
        pd_error(nullptr, "ondavi~: %f is greater than the nyquist limit %f, ignoring", static_cast<double>(cutoff),
                 static_cast<double>(x->x_nyquist));
    } else if (cutoff >= 1.0f) {
        x->x_cutoff = cutoff;
    } else {
        x->x_cutoff = x->x_nyquist - 1.0f;
    }
}

// Truncated through a 32-bit int; a value beyond its range (or NaN) counts
// as not positive and brings back the default.
void ondavi_max(t_ondavi *x, t_floatarg maximum)
{
    const int n = ondavi::truncate_int(ondavi::single(maximum)).value_or(0);
    if (n <= 0) {
        x->x_maxharmonics = ONDAVI_MAXHARMONICS;
        return;
    }
    if (n > ONDAVI_MAXHARMONICS)
        post("ondavi~: maximum number of harmonics %d might be too high. you are warned", n);
    x->x_maxharmonics = static_cast<unsigned int>(n);
}

// Only a change of the flag picks the evaluator afresh; an unlisted name in
// x_type keeps the evaluator it has, silently.
void ondavi_approximate(t_ondavi *x, t_floatarg flag)
{
    const int approximate = ondavi::single(flag) != 0.0f ? 1 : 0;
    const int old = x->x_approximate;
    x->x_approximate = approximate;
    if (old == approximate)
        return;
    if (const t_ondavi_wave *wave = ondavi_findwave(x->x_type))
        ondavi_setwave(x, ondavi_selectwave(wave, approximate));
}

// "fine 1" has the instance read the fine table set from its next block on,
// building it if no other instance reads it; "fine 0" goes back to the
// banks, freeing the set after its last reader.  Without memory for the set
// the instance stays on the banks (one error line says so).
void ondavi_fine(t_ondavi *x, t_floatarg flag)
{
    const bool fine = ondavi::single(flag) != 0.0f;
    if (fine == x->x_flags.fine)
        return;
    if (fine) {
        x->x_flags.fine = ondavi_fine_acquire();
    } else {
        ondavi_fine_release();
        x->x_flags.fine = false;
    }
}
