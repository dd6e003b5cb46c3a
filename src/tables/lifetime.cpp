// The shared tables' lifetime: built when the first instance is created,
// freed when the last one is deleted, never changed in between.
//
// The creation method counts its instance with ondavi_addinstance, which
// builds the tables while the count is 0 and counts the instance only when
// the build succeeded; the host object's ondavi_delete counts down with
// ondavi_removeinstance, which tears the tables down after the last
// instance.  Both run under the table lock: with several Pd instances on
// their own threads, a creation in one and the last deletion in another may
// come at the same moment.
#include "tables/lifetime.h"

#include "numeric/host.h"
#include "tables/banks.h"
#include "tables/fastbuild.h"
#include "tables/residuals.h"
#include "tables/sine.h"
#include "tables/tablelock.h"

#include <cstddef>

int ondavi_count = 0;

namespace {

constexpr size_t ondavi_tablebytes = ONDAVI_TABPOINTS * sizeof(float);
constexpr size_t ondavi_bankbytes = ONDAVI_NTABLES * sizeof(float *);

bool ondavi_makebanks()
{
    for (const t_ondavi_bank &b : ondavi_banks) {
        *b.bank = static_cast<float **>(ondavi_host_getbytes(ondavi_bankbytes));
        if (!*b.bank)
            return false;
        // Null entries mark the tables not built yet, for the cleanup after a
        // failure part way through.
        for (unsigned g = 0; g < ONDAVI_NTABLES; ++g)
            (*b.bank)[g] = nullptr;
    }
    if (ondavi_fastbuild_enabled()) {
        // The same tables obtained in the same order, filled all at once.
        for (unsigned g = 0; g < ONDAVI_NTABLES; ++g)
            for (const t_ondavi_bank &b : ondavi_banks)
                if (!((*b.bank)[g] = static_cast<float *>(ondavi_host_getbytes(ondavi_tablebytes))))
                    return false;
        return ondavi_fastfillbanks();
    }
    for (unsigned g = 0; g < ONDAVI_NTABLES; ++g)
        for (const t_ondavi_bank &b : ondavi_banks)
            if (!ondavi_dmakewavetable(*b.bank, g, b.partial))
                return false;
    return true;
}

// Returns whatever part of the tables exists and nulls every pointer, so it
// serves both the teardown and the cleanup after a failed build.
void ondavi_releasetables()
{
    if (ondavi_sin_table)
        ondavi_host_freebytes(ondavi_sin_table, ondavi_tablebytes);
    ondavi_sin_table = nullptr;
    for (unsigned g = 0; g < ONDAVI_NTABLES; ++g)
        for (const t_ondavi_bank &b : ondavi_banks)
            if (*b.bank && (*b.bank)[g])
                ondavi_host_freebytes((*b.bank)[g], ondavi_tablebytes);
    for (const t_ondavi_bank &b : ondavi_banks) {
        if (*b.bank)
            ondavi_host_freebytes(*b.bank, ondavi_bankbytes);
        *b.bank = nullptr;
    }
    // Built only for the sync and phase-modulation modes, and freed with
    // the rest.
    ondavi_freeresiduals();
}

}  // namespace

bool ondavi_maketables()
{
    ondavi_host_post("ondavi~: creating look up tables");
    // The banks are summed with the math library's sine; the four-point sine
    // needs the finished sine table and takes over only after the last bank.
    ondavi_sin = ondavi_sin_real;
    if (!ondavi_makesintable() || !ondavi_makebanks()) {
        // Nothing may be left half built: the evaluators assume complete
        // tables whenever an instance exists.  ondavi_sin stays on the math
        // library, which needs no table.
        ondavi_releasetables();
        ondavi_host_error("ondavi~: out of memory, could not create the look up tables");
        return false;
    }
    ondavi_sin = ondavi_sin_4point;
    return true;
}

bool ondavi_needresiduals()
{
    if (ondavi_step_residual)
        return true;
    if (ondavi_makeresiduals())
        return true;
    ondavi_host_error("ondavi~: out of memory, could not create the look up tables");
    return false;
}

void ondavi_freetables()
{
    ondavi_host_post("ondavi~: deleting look up tables");
    ondavi_releasetables();
}

bool ondavi_addinstance(bool residuals)
{
    const auto guard = ondavi_locktables();
    const bool first = ondavi_count == 0;
    if (first && !ondavi_maketables())
        return false;
    if (residuals && !ondavi_needresiduals()) {
        // A first instance that cannot have its residuals leaves nothing.
        if (first)
            ondavi_freetables();
        return false;
    }
    ++ondavi_count;
    return true;
}

void ondavi_removeinstance()
{
    const auto guard = ondavi_locktables();
    if (--ondavi_count == 0)
        ondavi_freetables();
}
