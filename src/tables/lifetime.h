// The shared tables' lifetime: built for the first live instance, freed
// after the last.
#pragma once

extern int ondavi_count;  // live instances; tables exist while > 0

// Counts one instance more, building the tables first when it is the only
// one; false, with the count and the tables as they were, when the build
// runs out of memory.  Counts one instance less, freeing the tables after
// the last.  Both hold the table lock (tables/tablelock.h) throughout.
bool ondavi_addinstance();
void ondavi_removeinstance();

// Builds the sine table and the four banks.  Returns false, with every table
// pointer null and nothing held, when the host runs out of memory.  Called
// with the table lock held and no instance alive.
bool ondavi_maketables();
void ondavi_freetables();
