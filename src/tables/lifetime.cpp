// The shared tables' lifetime: built when the first instance is created,
// freed when the last one is deleted, never changed in between.
//
// The creation method calls ondavi_maketables while ondavi_count is 0 and
// counts its instance only when the build succeeded; ondavi_delete counts
// down and tears the tables down after the last instance.
#include "ondavi.h"
#include "tables/fastbuild.h"

int ondavi_count = 0;

namespace {

constexpr size_t ondavi_tablebytes = ONDAVI_TABPOINTS * sizeof(float);
constexpr size_t ondavi_bankbytes = ONDAVI_NTABLES * sizeof(float *);

// The banks in the order they are obtained, filled and returned, each with
// its series.
struct t_ondavi_bank {
    float ***bank;
    t_partialfunc partial;
};
constexpr t_ondavi_bank ondavi_banks[] = {
    {&ondavi_sawwave_table, ondavi_sawwavepart},
    {&ondavi_triangle_table, ondavi_trianglepart},
    {&ondavi_square_table, ondavi_squarepart},
    {&ondavi_sawtriangle_table, ondavi_sawtrianglepart},
};

bool ondavi_makebanks()
{
    for (const t_ondavi_bank &b : ondavi_banks) {
        *b.bank = static_cast<float **>(getbytes(ondavi_bankbytes));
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
                if (!((*b.bank)[g] = static_cast<float *>(getbytes(ondavi_tablebytes))))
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
        freebytes(ondavi_sin_table, ondavi_tablebytes);
    ondavi_sin_table = nullptr;
    for (unsigned g = 0; g < ONDAVI_NTABLES; ++g)
        for (const t_ondavi_bank &b : ondavi_banks)
            if (*b.bank && (*b.bank)[g])
                freebytes((*b.bank)[g], ondavi_tablebytes);
    for (const t_ondavi_bank &b : ondavi_banks) {
        if (*b.bank)
            freebytes(*b.bank, ondavi_bankbytes);
        *b.bank = nullptr;
    }
}

}  // namespace

bool ondavi_maketables()
{
    post("ondavi~: creating look up tables");
    // The banks are summed with the math library's sine; the four-point sine
    // needs the finished sine table and takes over only after the last bank.
    ondavi_sin = ondavi_sin_real;
    if (!ondavi_makesintable() || !ondavi_makebanks()) {
        // Nothing may be left half built: the evaluators assume complete
        // tables whenever an instance exists.  ondavi_sin stays on the math
        // library, which needs no table.
        ondavi_releasetables();
        pd_error(nullptr, "ondavi~: out of memory, could not create the look up tables");
        return false;
    }
    ondavi_sin = ondavi_sin_4point;
    return true;
}

void ondavi_freetables()
{
    post("ondavi~: deleting look up tables");
    ondavi_releasetables();
}

void ondavi_delete(t_ondavi *)
{
    if (--ondavi_count == 0)
        ondavi_freetables();
}
