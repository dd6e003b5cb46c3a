// The signal routines' steps on an instance record, so that the DSP set-up,
// tests and benchmarks can run a chosen path as the host would.
#pragma once

#include "block/block.h"
#include "object/ondavi.h"

// What the block path takes from the record for one block: the phase, the
// settings, and the evaluator with its catalogue entry and mode.
t_ondavi_blockstate ondavi_blockstate_of(const t_ondavi *x);

void ondavi_perform_with(t_ondavi *x, float sr, const float *frequency, const float *width, float *out, int n,
                         t_ondavi_path path);

// The single-channel routine's place in the chain: its six words.  The
// routines themselves, ondavi_perform and ondavi_perform_voices, are
// declared with the host's methods.
void ondavi_dsp_single(t_ondavi *x, t_signal **sp);
// A block of voices (x_voices of them, channels of n samples end to end; the
// width's channels width_stride apart, 0 for one shared channel) through the
// voices' kernel with the given instruction set, as the routine runs it.
void ondavi_perform_voices_with(t_ondavi *x, float sr, const float *frequency, const float *width, int width_stride,
                                float *out, int n, t_ondavi_isa isa);
