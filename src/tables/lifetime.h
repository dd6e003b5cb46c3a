// The shared tables' lifetime: built for the first live instance, freed
// after the last.
#pragma once

extern int ondavi_count;  // live instances; tables exist while > 0

// Counts one instance more, building the tables first when it is the only
// one, and the residual tables too when `residuals` asks for them; false,
// with the count and the tables as they were, when a build runs out of
// memory.  Counts one instance less, freeing the tables after
// the last.  Both hold the table lock throughout, so that a build in one
// Pd instance of the process never overlaps a creation or a teardown in
// another.
bool ondavi_addinstance(bool residuals = false);
void ondavi_removeinstance();

// Builds the sine table and the four banks.  Returns false, with every table
// pointer null and nothing held, when the host runs out of memory.  Called
// with the table lock held and no instance alive.
bool ondavi_maketables();
void ondavi_freetables();
// The residual tables of the sync and phase-modulation modes, built for the
// first such instance while the other tables exist, and freed with them.
// False, with an error posted and the other tables untouched, when the host
// has no memory.
bool ondavi_needresiduals();
