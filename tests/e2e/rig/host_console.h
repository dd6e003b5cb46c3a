// The lines Pd itself prints differ between Pd versions; the rig gives the
// tests one form of them, so that the same expectations hold in every host.
// Only Pd's own lines are touched, never a line the object posts.
//
//   A failed creation.  Pd echoes the box's text, then says it created
//   nothing:
//     Pd 0.53:  "verbose(0): TEXT"  "verbose(1): ... couldn't create"
//     Pd 0.55:  "TEXT"              "error: ... couldn't create"
//   Both become couldnt_create(TEXT).
//
//   "disabling real-time priority due to missing pd-watchdog (...)", which
//   Pd 0.55 prints when it finds no watchdog, is left out, and so is the
//   Windows Pd's "skipping loading preferences..." notice.
#pragma once

#include <string>
#include <vector>

namespace pdrig {

// The two lines of a failed creation of a box with this text, as the rig
// gives them.
std::vector<std::string> couldnt_create(const std::string &text);

// The console as printed by any supported Pd, with its own lines in the one
// form above.
std::vector<std::string> common_console(const std::vector<std::string> &printed);

}  // namespace pdrig
