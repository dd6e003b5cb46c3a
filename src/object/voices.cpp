// Voices in the host object: in a host with multichannel signals (Pd 0.54
// and later) the frequency signal's channel count is the number of voices
// and the outlet has as many channels.  Each voice has its own phase; the
// settings are the instance's.  A single channel runs the single-channel
// routine itself, so one voice is exactly the object of Pd 0.53.
//
// Everything a block of voices needs is obtained here at DSP set-up (the
// voices' phases and the kernel's scratch); the signal routines allocate
// nothing.
#include <cstring>

#include "block/voices.h"
#include "object/multichannel.h"
#include "object/ondavi.h"
#include "object/perform.h"

namespace {

int voices_of(const t_ondavi *x) { return x->x_voices > 1 ? x->x_voices : 1; }

// Room for `count` phases; the phases held so far are kept.
bool fit_phases(t_ondavi *x, int count)
{
    if (count <= x->x_voicecapacity)
        return true;
    auto *grown = static_cast<double *>(getbytes(static_cast<size_t>(count) * sizeof(double)));
    if (!grown)
        return false;
    if (x->x_voicephase) {
        std::memcpy(grown, x->x_voicephase, static_cast<size_t>(x->x_voicecapacity) * sizeof(double));
        freebytes(x->x_voicephase, static_cast<size_t>(x->x_voicecapacity) * sizeof(double));
    }
    x->x_voicephase = grown;
    x->x_voicecapacity = count;
    return true;
}

// The kernel's scratch for `voices` voices in blocks of n.
bool fit_scratch(t_ondavi *x, int voices, int n)
{
    const size_t bytes = ondavi_voices_scratchbytes(voices, n);
    if (bytes != x->x_scratchbytes) {
        if (x->x_scratch)
            freebytes(x->x_scratch, x->x_scratchbytes);
        x->x_scratchbytes = 0;
        x->x_scratch = getbytes(bytes);
        if (!x->x_scratch)
            return false;
        x->x_scratchbytes = bytes;
    }
    x->x_voicework = ondavi_voices_layout(x->x_scratch, voices, n);
    return true;
}

// The chain's voices from now on.  Voices that remain keep their phases;
// a new one starts at its "phases" value, or at 0.
bool set_voices(t_ondavi *x, int voices, int n)
{
    if (voices > 1 && (!fit_phases(x, voices) || !fit_scratch(x, voices, n)))
        return false;
    return ondavi_voices_setphases(x, voices);
}

}  // namespace

bool ondavi_voices_setphases(t_ondavi *x, int voices)
{
    if (voices > 1 && !fit_phases(x, voices))
        return false;
    for (int k = voices_of(x); k < voices; ++k)
        x->x_voicephase[k] = k < x->x_phasecount ? x->x_phasevalues[k] : 0.0;
    x->x_voices = voices;
    return true;
}

// The sync and phase-modulation modes have a routine of their own.  In a
// host with multichannel signals the voices' set-up decides (it runs the
// single-channel routine for one channel); elsewhere the one channel is all
// there is.
void ondavi_dsp(t_ondavi *x, t_signal **sp)
{
    if (x->x_flags.sync || x->x_flags.pm)
        ondavi_dsp_residual(x, sp);
    else if (ondavi_multichannel())
        ondavi_dsp_voices(x, sp);
    else
        ondavi_dsp_single(x, sp);
}

void ondavi_dsp_voices(t_ondavi *x, t_signal **sp)
{
    const int n = sp[0]->s_n;
    const int voices = ondavi_signal_channels(sp[0]);
    const int widths = ondavi_signal_channels(sp[1]);
    // The host leaves a multichannel object's outlets to the object: it has
    // an outlet signal only once its channel count is given.
    ondavi_signal_setchannels(&sp[2], voices);
    if (widths != 1 && widths != voices) {
        pd_error(x, "ondavi~: the width has %d channels and the frequency %d: give the width 1 channel or %d", widths,
                 voices, voices);
        dsp_add_zero(sp[2]->s_vec, voices * n);
        return;
    }
    if (!set_voices(x, voices, n)) {
        pd_error(x, "ondavi~: no memory for %d voices", voices);
        dsp_add_zero(sp[2]->s_vec, voices * n);
        return;
    }
    if (voices == 1) {
        ondavi_dsp_single(x, sp);
        return;
    }
    // Pd64's conversion scratch: the frequency's, the width's and the
    // output's channels.
    const auto samples = static_cast<size_t>(n);
    if (!ondavi_fit_hostsamples(x, (2 * static_cast<size_t>(voices) + static_cast<size_t>(widths)) * samples)) {
        pd_error(x, "ondavi~: no memory for %d voices", voices);
        dsp_add_zero(sp[2]->s_vec, voices * n);
        return;
    }
    // The words of the single-channel routine, and the width channels'
    // distance: n, or 0 for one width channel read by every voice.
    dsp_add(ondavi_perform_voices, 7, reinterpret_cast<t_int>(x), reinterpret_cast<t_int>(sp[0]->s_vec),
            reinterpret_cast<t_int>(sp[1]->s_vec), reinterpret_cast<t_int>(sp[2]->s_vec), static_cast<t_int>(n),
            reinterpret_cast<t_int>(sp[0]), static_cast<t_int>(widths == 1 ? 0 : n));
}

// Voice k's phase from the k-th value; voices beyond the values keep
// theirs.  Values for voices the chain does not have yet are kept for them.
void ondavi_phases(t_ondavi *x, t_symbol *, int argc, t_atom *argv)
{
    for (int k = 0; k < argc; ++k)
        if (argv[k].a_type != A_FLOAT) {
            pd_error(x, "ondavi~: phases: give numbers, one phase per voice");
            return;
        }
    if (argc > x->x_phasecount) {
        auto *grown = static_cast<float *>(getbytes(static_cast<size_t>(argc) * sizeof(float)));
        if (!grown) {
            pd_error(x, "ondavi~: no memory for %d phases", argc);
            return;
        }
        if (x->x_phasevalues) {
            std::memcpy(grown, x->x_phasevalues, static_cast<size_t>(x->x_phasecount) * sizeof(float));
            freebytes(x->x_phasevalues, static_cast<size_t>(x->x_phasecount) * sizeof(float));
        }
        x->x_phasevalues = grown;
        x->x_phasecount = argc;
    }
    const int voices = voices_of(x);
    for (int k = 0; k < argc; ++k) {
        const float phase = ondavi::single(atom_getfloat(&argv[k]));
        x->x_phasevalues[k] = phase;
        // As "ft1": no wrap here, the routine wraps at its next block.
        if (k == 0)
            x->x_phase = phase;
        else if (k < voices)
            x->x_voicephase[k] = phase;
    }
}

void ondavi_voices_free(t_ondavi *x)
{
    if (x->x_voicephase)
        freebytes(x->x_voicephase, static_cast<size_t>(x->x_voicecapacity) * sizeof(double));
    if (x->x_phasevalues)
        freebytes(x->x_phasevalues, static_cast<size_t>(x->x_phasecount) * sizeof(float));
    if (x->x_scratch)
        freebytes(x->x_scratch, x->x_scratchbytes);
    x->x_voicephase = nullptr;
    x->x_phasevalues = nullptr;
    x->x_scratch = nullptr;
    x->x_voicecapacity = x->x_phasecount = 0;
    x->x_scratchbytes = 0;
    ondavi_free_hostsamples(x);
}
