// Multichannel signals, in the hosts that have them (Pd 0.54 and later),
// from one binary that also loads in Pd 0.53.
//
// This file is compiled against the 0.53 header.  Two things changed in
// 0.54: the signal record gained a channel count after the sample rate
// (where 0.53 keeps its reference count), and a class that declares itself
// multichannel must give each outlet its channel count at DSP set-up with
// signal_setmultiout, a function 0.53 does not have.  So the object reads
// the channel count only where the host reports 0.54 or later, and finds
// signal_setmultiout in the host at run time instead of linking it: a
// binary that named it would not load in 0.53.
#pragma once

#include <m_pd.h>

// The class flag of 0.54 (Pd's header: "can deal with multichannel sigs").
inline constexpr int ONDAVI_CLASS_MULTICHANNEL = 0x10;

// Looks the host up once (at class setup): true when it is 0.54 or later
// and has signal_setmultiout, so that the class may be multichannel.
bool ondavi_multichannel_setup();
// What the last setup found.
bool ondavi_multichannel();
// A signal's channel count: its s_nchans in a multichannel host, else 1.
int ondavi_signal_channels(const t_signal *s);
// Gives the outlet signal *s its channel count (the host replaces *s).
// Only in a multichannel host.
void ondavi_signal_setchannels(t_signal **s, int channels);

// A function of the host by name, null when it has none: looked up in the
// running process (Linux, macOS), or in Pd's library on Windows (pd.dll,
// pd64.dll for Pd64).
void *ondavi_host_function(const char *name);
