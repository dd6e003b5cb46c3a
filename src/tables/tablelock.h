// The one process-wide lock of the shared tables' lifetime.
//
// A host may run several Pd instances in one process, each on its own
// thread (libpd built with PDINSTANCE and PDTHREADS, as plug-in hosts do);
// they share the object's tables, and creations and deletions in two of
// them may come at the same moment.  Whatever builds or frees a set of
// shared tables, and the count of live instances that decides it, holds this
// lock, so that a build finishes before any other creation goes on and never
// overlaps a teardown.  The audio path never takes it: an instance only
// plays after its own creation, which found the tables complete under the
// lock, and the tables change only while no instance lives.
#pragma once

#include <mutex>

// Held until the returned guard goes out of scope.
[[nodiscard]] std::unique_lock<std::mutex> ondavi_locktables();
