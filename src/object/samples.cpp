// The conversion scratch of the double-precision host (Pd64):
// obtained at DSP set-up, so that the signal routines allocate nothing.
#include "object/samples.h"

#include "object/ondavi.h"

bool ondavi_fit_hostsamples(t_ondavi *x, size_t count)
{
    if (!ondavi_double_host || count == x->x_hostcount)
        return true;
    ondavi_free_hostsamples(x);
    x->x_hostsamples = static_cast<float *>(getbytes(count * sizeof(float)));
    if (!x->x_hostsamples)
        return false;
    x->x_hostcount = count;
    return true;
}

void ondavi_free_hostsamples(t_ondavi *x)
{
    if (x->x_hostsamples)
        freebytes(x->x_hostsamples, x->x_hostcount * sizeof(float));
    x->x_hostsamples = nullptr;
    x->x_hostcount = 0;
}
