// Lookups in the waveform catalogue that only the host object needs, beyond
// the name lookup and selection rule declared in ondavi.h.
#pragma once

#include "ondavi.h"

// The partial sum behind an exact evaluator ("print" lists its terms); null
// for any other function, in particular every approximate evaluator.
t_partialfunc ondavi_exactpartial(t_wavefunc wave);
