// The sync and phase-modulation modes in the host object: [ondavi~ -sync
// saw 220] has a fourth signal inlet for a master's phase (a [phasor~]: the
// waveform restarts each time it falls), [ondavi~ -pm saw 220] one for a
// phase offset in cycles; with both, sync comes before the offset.  Either
// flag renders the waveform through the residual block,
// late by ONDAVI_RESIDUAL_HALF (32) samples whatever is connected.
//
// In a host with multichannel signals the frequency's channels are the
// voices, as in the default mode; the width, master and offset each take
// one channel (for every voice) or one per voice.  Everything the routine
// needs is obtained here at DSP set-up; the routine allocates nothing.
#include <cstring>

#include "object/multichannel.h"
#include "object/ondavi.h"

// The state of an instance's voices, in one block from the host: this
// header, then the voices' states, the pointers to their phases and their
// accumulators.
struct t_ondavi_residuals {
    size_t bytes;
    int voices;
    int n;
    ptrdiff_t width_stride;
    ptrdiff_t master_stride;
    ptrdiff_t offset_stride;
    t_ondavi_residualvoice *voice;
    double **phase;
    float *acc;
};

namespace {

size_t bytes_for(int voices, int n)
{
    const auto v = static_cast<size_t>(voices);
    return sizeof(t_ondavi_residuals) + v * sizeof(t_ondavi_residualvoice) + v * sizeof(double *) +
           v * ondavi_residual_accsize(n) * sizeof(float);
}

// A state for `voices` voices in blocks of n; the voices the old one had
// keep their state and their pending samples.  Null when there is no memory.
t_ondavi_residuals *grow(const t_ondavi_residuals *old, int voices, int n)
{
    const size_t bytes = bytes_for(voices, n);
    auto *r = static_cast<t_ondavi_residuals *>(getbytes(bytes));
    if (!r)
        return nullptr;
    char *p = reinterpret_cast<char *>(r + 1);
    r->bytes = bytes;
    r->voices = voices;
    r->n = n;
    r->voice = reinterpret_cast<t_ondavi_residualvoice *>(p);
    p += static_cast<size_t>(voices) * sizeof(t_ondavi_residualvoice);
    r->phase = reinterpret_cast<double **>(p);
    p += static_cast<size_t>(voices) * sizeof(double *);
    r->acc = reinterpret_cast<float *>(p);
    for (int v = 0; v < voices; ++v) {
        float *acc = r->acc + static_cast<size_t>(v) * ondavi_residual_accsize(n);
        if (old && v < old->voices) {
            r->voice[v] = old->voice[v];
            std::memcpy(acc, old->acc + static_cast<size_t>(v) * ondavi_residual_accsize(old->n),
                        ONDAVI_RESIDUAL_TAPS * sizeof(float));
        } else {
            r->voice[v] = ondavi_residual_start();
        }
    }
    return r;
}

bool fit(t_ondavi *x, int voices, int n)
{
    t_ondavi_residuals *old = x->x_residual;
    if (old && old->voices == voices && old->n == n)
        return true;
    t_ondavi_residuals *r = grow(old, voices, n);
    if (!r)
        return false;
    ondavi_residual_free(x);
    x->x_residual = r;
    return true;
}

// The distance between an input's channels: 0 for one channel shared by
// every voice, n for one per voice; -1 for any other count.
ptrdiff_t stride_of(const t_signal *s, int voices, int n)
{
    const int channels = ondavi_signal_channels(s);
    return channels == 1 ? 0 : channels == voices ? n : -1;
}

const t_sample *vector_of(const t_signal *s) { return s->s_vec; }

}  // namespace

// Signals: frequency, width, master (with -sync), offset (with -pm), then
// the outlet.  Words after the routine: instance, frequency signal (its
// sample rate and block length), width, master or 0, offset or 0, out.
void ondavi_dsp_residual(t_ondavi *x, t_signal **sp)
{
    const bool sync = x->x_flags.sync, pm = x->x_flags.pm;
    const int inputs = 2 + (sync ? 1 : 0) + (pm ? 1 : 0);
    t_signal *master = sync ? sp[2] : nullptr;
    t_signal *offset = pm ? sp[sync ? 3 : 2] : nullptr;
    const int n = sp[0]->s_n;
    const int voices = ondavi_signal_channels(sp[0]);
    if (ondavi_multichannel())
        ondavi_signal_setchannels(&sp[inputs], voices);
    const ptrdiff_t width_stride = stride_of(sp[1], voices, n);
    const ptrdiff_t master_stride = master ? stride_of(master, voices, n) : 0;
    const ptrdiff_t offset_stride = offset ? stride_of(offset, voices, n) : 0;
    if (width_stride < 0 || master_stride < 0 || offset_stride < 0) {
        pd_error(x, "ondavi~: the frequency has %d channels: give the width, sync and phase inlets 1 channel or %d",
                 voices, voices);
        dsp_add_zero(sp[inputs]->s_vec, voices * n);
        return;
    }
    if (!ondavi_voices_setphases(x, voices) || !fit(x, voices, n)) {
        pd_error(x, "ondavi~: no memory for %d voices", voices);
        dsp_add_zero(sp[inputs]->s_vec, voices * n);
        return;
    }
    t_ondavi_residuals *r = x->x_residual;
    r->width_stride = width_stride;
    r->master_stride = master_stride;
    r->offset_stride = offset_stride;
    for (int v = 0; v < voices; ++v)
        r->phase[v] = v == 0 ? &x->x_phase : &x->x_voicephase[v];
    dsp_add(ondavi_perform_residual, 6, reinterpret_cast<t_int>(x), reinterpret_cast<t_int>(sp[0]),
            reinterpret_cast<t_int>(vector_of(sp[1])), reinterpret_cast<t_int>(master ? vector_of(master) : nullptr),
            reinterpret_cast<t_int>(offset ? vector_of(offset) : nullptr),
            reinterpret_cast<t_int>(vector_of(sp[inputs])));
}

t_int *ondavi_perform_residual(t_int *w)
{
    auto *x = reinterpret_cast<t_ondavi *>(w[1]);
    const auto *signal = reinterpret_cast<const t_signal *>(w[2]);
    const t_ondavi_residuals *r = x->x_residual;
    const float sr = ondavi::single(signal->s_sr);
    const int entry = ondavi_waveentry(x->x_wave).index;
    t_ondavi_residualblock<t_sample> b;
    b.voices = r->voices;
    b.n = r->n;
    b.inv = 1.0f / sr;
    // A name outside the catalogue runs the saw, as the default mode does.
    b.shape = entry >= 0 ? entry : 0;
    b.frequency = signal->s_vec;
    b.frequency_stride = r->n;
    b.width = reinterpret_cast<const t_sample *>(w[3]);
    b.width_stride = r->width_stride;
    b.master = reinterpret_cast<const t_sample *>(w[4]);
    b.master_stride = r->master_stride;
    b.offset = reinterpret_cast<const t_sample *>(w[5]);
    b.offset_stride = r->offset_stride;
    b.out = reinterpret_cast<t_sample *>(w[6]);
    b.out_stride = r->n;
    b.phase = r->phase;
    b.voice = r->voice;
    b.acc = r->acc;
    // As in the default mode, the Nyquist limit is kept for "cutoff".
    x->x_nyquist = sr * 0.5f - 1.0f;
    ondavi_residual_block(b);
    return w + 7;
}

void ondavi_residual_free(t_ondavi *x)
{
    if (x->x_residual)
        freebytes(x->x_residual, x->x_residual->bytes);
    x->x_residual = nullptr;
}
