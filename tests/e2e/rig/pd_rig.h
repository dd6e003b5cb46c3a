// The end-to-end rig: patches written from text, float WAV inputs and
// recordings, and the real Pd run headless on them.
#pragma once

#include "canvas.h"
#include "host_console.h"
#include "pd_process.h"
#include "recorded.h"
#include "scaffold.h"
#include "wav.h"
