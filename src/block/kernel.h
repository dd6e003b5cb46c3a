// What every processor's block forms include before the kernel: the lower
// layers' rules that the kernel calls at plan time (scalar, compiled for any
// processor) and the standard headers it uses.  The lane templates
// themselves are not here: each processor's file includes them, and then the
// kernel, inside its own target region.
#pragma once

#include "block/block.h"
#include "numeric/interp.h"
#include "numeric/lanes.h"
#include "numeric/split.h"
#include "numeric/terms.h"
#include "tables/banks.h"
#include "tables/sine.h"
#include "waves/catalogue.h"
#include "waves/tablechoice.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

// Where a block form lies in a kernel's table of forms.
constexpr unsigned ondavi_formindex(unsigned entry, bool approximate, bool fine)
{
    return entry + ONDAVI_NWAVES * ((approximate ? 1u : 0u) + (fine ? 2u : 0u));
}
