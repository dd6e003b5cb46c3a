// The signal routine's steps on an instance record, so that tests and
// benchmarks can run a chosen path of the block path as the host would.
#pragma once

#include "block/block.h"
#include "object/ondavi.h"

void ondavi_perform_with(t_ondavi *x, float sr, const t_sample *frequency, const t_sample *width, t_sample *out,
                         int n, t_ondavi_path path);
