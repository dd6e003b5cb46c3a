// What the residual block's engine needs, for each file that compiles it:
// included before that file's region of target attributes, so that no
// header's inline function is compiled for a wider instruction set than
// the processor running it may have.
#pragma once

#include "block/residual.h"

#include "numeric/accumulator.h"
#include "numeric/processor.h"
#include "waves/catalogue.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
