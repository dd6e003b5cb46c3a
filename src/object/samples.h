// The host's numbers in the object's single precision.
//
// Pd's samples and message floats (t_sample, t_float) are single precision;
// the double-precision Pd (Pd64, built with PD_FLOATSIZE 64) makes them
// double.  The object computes in single precision in either host: every
// number the host hands over is rounded to float on entry, the block path
// runs unchanged on float vectors, and each output sample is widened
// exactly.  So a Pd64 patch plays and prints what the same patch does in Pd.
//
// In Pd64 the signal routines convert through scratch obtained at DSP set-up
// (the frequency and width channels rounded, a stretch of vectors at a time,
// and the outputs widened after the whole block is computed), which also
// keeps an input and the output that the host hands the same buffer apart.
#pragma once

// The DSP layers are compiled with ONDAVI_DSP_ONLY defined: none of them may
// reach the host object.
#ifdef ONDAVI_DSP_ONLY
#error "a DSP layer includes the host object"
#endif

#include <m_pd.h>

#include <cstddef>

// True in the double-precision host.
inline constexpr bool ondavi_double_host = sizeof(t_sample) == sizeof(double);

static_assert(sizeof(t_sample) == sizeof(float) || sizeof(t_sample) == sizeof(double),
              "ondavi~ needs Pd's single- or double-precision samples");
static_assert(sizeof(t_float) == sizeof(t_sample), "Pd's floats and samples have one precision");

namespace ondavi {

// A number from the host in single precision (exact in Pd, rounded to
// nearest in Pd64).
constexpr float single(double v) { return static_cast<float>(v); }

// Pd64's samples rounded to single precision, a stretch at a time.
inline void round_samples(const double *from, float *to, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        to[i] = static_cast<float>(from[i]);
}

// The computed samples widened (exactly) into Pd64's.
inline void widen_samples(const float *from, double *to, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        to[i] = from[i];
}

}  // namespace ondavi

struct t_ondavi;
// At DSP set-up: room for `count` floats of conversion scratch in Pd64
// (x_hostsamples); nothing in Pd.  False when there is no memory.
bool ondavi_fit_hostsamples(t_ondavi *x, size_t count);
// Releases the conversion scratch (the instance's deletion).
void ondavi_free_hostsamples(t_ondavi *x);
