// The band-limited residuals of the sync and phase-modulation modes: what a
// unit step (and a unit change of slope) at a fraction of a sample needs
// added to its naive samples to become the step as a band-limited kernel
// renders it.
//
// The kernel is a windowed sinc, linear phase, ONDAVI_RESIDUAL_HALF samples
// on either side of its centre: cut at 0.5 - 3/64 of the sample rate, with a
// Kaiser window whose main lobe (beta = pi sqrt 8, half width 3/64) ends the
// transition band at half the sample rate, so that nothing above it folds
// back.  Its centre lies ONDAVI_RESIDUAL_HALF samples behind the newest
// input sample, so a waveform rendered this way is late by exactly that
// many samples (32, at every sample rate).
//
// Each table holds ONDAVI_RESIDUAL_ROWS rows of ONDAVI_RESIDUAL_TAPS floats.
// Row j is for an event that lies j / ONDAVI_RESIDUAL_OVERSAMPLE samples
// before the sample it is found at (row ONDAVI_RESIDUAL_OVERSAMPLE: a whole
// sample before, the limit from inside); tap k is the residual at the
// output sample k - ONDAVI_RESIDUAL_HALF after that sample.  Between rows
// the reader interpolates linearly: after the rows, each table holds
// ONDAVI_RESIDUAL_OVERSAMPLE more, row j's difference to row j + 1 (as the
// reader would subtract them, in single precision), so that a reading takes
// two rows that lie ONDAVI_RESIDUAL_POINTS apart and subtracts nothing.  For every tap the event stays on one
// side (the taps below ONDAVI_RESIDUAL_HALF before it, the others at or
// after it), so a row never spans the step itself: an event exactly on a
// sample counts as passed, as the naive waveform has it there.
#pragma once

inline constexpr int ONDAVI_RESIDUAL_HALF = 32;  // latency, samples
inline constexpr int ONDAVI_RESIDUAL_TAPS = 2 * ONDAVI_RESIDUAL_HALF;
inline constexpr int ONDAVI_RESIDUAL_OVERSAMPLE = 256;  // rows per sample
inline constexpr int ONDAVI_RESIDUAL_ROWS = ONDAVI_RESIDUAL_OVERSAMPLE + 1;
inline constexpr int ONDAVI_RESIDUAL_POINTS = ONDAVI_RESIDUAL_ROWS * ONDAVI_RESIDUAL_TAPS;
// Floats in each table: the rows, then the differences.
inline constexpr int ONDAVI_RESIDUAL_SIZE = ONDAVI_RESIDUAL_POINTS + ONDAVI_RESIDUAL_OVERSAMPLE * ONDAVI_RESIDUAL_TAPS;

// The step residual (band-limited minus naive unit step) and the ramp
// residual (band-limited minus naive max(t, 0)), built with the banks and
// freed with them: they exist exactly while an instance does.
extern float *ondavi_step_residual;
extern float *ondavi_ramp_residual;

// Builds both; false, with both null and nothing held, when the host has no
// memory.  Only +, -, *, /, sqrt and the project's own correctly rounded
// sine go into them, so every platform builds the same bits.
bool ondavi_makeresiduals();
void ondavi_freeresiduals();
