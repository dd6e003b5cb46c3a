// The fine set's lifetime: built for the first instance that reads it,
// freed after the last, never changed in between.
//
// Its readers are a subset of the live instances, so the banks, whose tables
// the fine banks share for the low counts, outlive it.  The instances that
// read the banks alone are not affected by either step.
#include "tables/fine.h"
#include "tables/banks.h"

#include "numeric/host.h"
#include "tables/tablelock.h"

float **ondavi_fine_sawwave_table = nullptr;
float **ondavi_fine_triangle_table = nullptr;
float **ondavi_fine_square_table = nullptr;
float **ondavi_fine_sawtriangle_table = nullptr;

int ondavi_fine_count = 0;

namespace {

constexpr size_t ondavi_finebankbytes = ONDAVI_NTABLES * sizeof(float *);
size_t ondavi_finetablebytes(t_ondavi_series series, unsigned g)
{
    return ondavi_finepoints(series, g) * sizeof(float);
}

// Returns whatever part of the set exists and nulls every pointer: the
// teardown, and the cleanup after a build that ran out of memory.  Only the
// owned tables are the set's; the others are the banks'.
void ondavi_releasefine()
{
    for (unsigned g = 0; g < ONDAVI_NTABLES; ++g)
        for (const t_ondavi_bank &b : ondavi_banks)
            if (*b.fine && ondavi_fineowned(b.series, g) && (*b.fine)[g])
                ondavi_host_freebytes((*b.fine)[g], ondavi_finetablebytes(b.series, g));
    for (const t_ondavi_bank &b : ondavi_banks) {
        if (*b.fine)
            ondavi_host_freebytes(*b.fine, ondavi_finebankbytes);
        *b.fine = nullptr;
    }
}

bool ondavi_makefine()
{
    // The host's blocks come zeroed: every table pointer starts null, for
    // the cleanup after a failure part way through.
    for (const t_ondavi_bank &b : ondavi_banks)
        if (!(*b.fine = static_cast<float **>(ondavi_host_getbytes(ondavi_finebankbytes))))
            return false;
    for (unsigned g = 0; g < ONDAVI_NTABLES; ++g)
        for (const t_ondavi_bank &b : ondavi_banks)
            if (ondavi_fineowned(b.series, g) &&
                !((*b.fine)[g] = static_cast<float *>(ondavi_host_getbytes(ondavi_finetablebytes(b.series, g)))))
                return false;
    return ondavi_fillfine();
}

}  // namespace

// Both hold the table lock, as the banks' count, build and teardown do:
// where instances live on several threads (libpd), they read and change a
// count shared by every instance, and the build reads the banks.
bool ondavi_fine_acquire()
{
    const auto guard = ondavi_locktables();
    if (ondavi_fine_count == 0) {
        ondavi_host_post("ondavi~: creating fine look up tables");
        if (!ondavi_makefine()) {
            ondavi_releasefine();
            ondavi_host_error("ondavi~: out of memory, could not create the fine look up tables, using the "
                              "default ones");
            return false;
        }
    }
    ++ondavi_fine_count;
    return true;
}

void ondavi_fine_release()
{
    const auto guard = ondavi_locktables();
    if (--ondavi_fine_count == 0) {
        ondavi_host_post("ondavi~: deleting fine look up tables");
        ondavi_releasefine();
    }
}
