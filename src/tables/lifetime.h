// The shared tables' lifetime: built for the first live instance, freed
// after the last.
#pragma once

extern int ondavi_count;  // live instances; tables exist while > 0

// Builds the sine table and the four banks.  Returns false, with every table
// pointer null and nothing held, when the host runs out of memory.
bool ondavi_maketables();
void ondavi_freetables();
// The residual tables of the sync and phase-modulation modes, built for the
// first such instance while the other tables exist, and freed with them.
// False, with an error posted and the other tables untouched, when the host
// has no memory.
bool ondavi_needresiduals();
