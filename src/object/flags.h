// Creation flags: options typed before the waveform name, each a word that
// begins with '-', as in [ondavi~ -fine saw 55].  They turn on features
// beyond the object's original arguments; an argument list that does not
// begin with a known flag is read exactly as it always was, so every
// existing patch keeps its meaning (an unknown word such as "-foo" is then
// the waveform name, and reported as an unknown type).
#pragma once

#include <m_pd.h>

struct t_ondavi_flags {
    bool fine = false;  // read the fine table set
    bool sync = false;  // a signal inlet for a master's phase: hard sync
    bool pm = false;    // a signal inlet for a phase offset: phase modulation
};

// Takes the known flags at the front of the arguments, in any order and
// repeated or not, into `flags`; returns how many atoms they were.
int ondavi_takeflags(int argc, const t_atom *argv, t_ondavi_flags &flags);
