#include "host_console.h"

namespace pdrig {

namespace {

const std::string kFailed = "... couldn't create";

// How one Pd version prints a failed creation: a prefix before the echoed
// text, and the line that follows it.
struct FailedCreation {
    std::string echo_prefix;
    std::string failed;
};

const FailedCreation kForms[] = {
    {"verbose(0): ", "verbose(1): " + kFailed},  // Pd 0.53
    {" ", "error: " + kFailed},                  // Pd 0.51
    {"", "error: " + kFailed},                   // Pd 0.54 on
};

// Host lines that say nothing of the object: Pd 0.55 without its watchdog,
// Pd 0.51's hint after a failed creation, and the Windows Pd's notice of a
// start-up flag that every Pd of one wine prefix shares in the registry (a
// Pd that starts while another is starting, or after one was killed while
// starting, finds it set, even with -noprefs).
const std::string kHostLines[] = {
    "disabling real-time priority due to missing pd-watchdog (",
    "verbose(4): ... you might be able to track this down from the Find menu.",
    "skipping loading preferences... Pd seems to have crashed on startup",
    "(re-save preferences to reinstate them)",
};

bool is_host_line(const std::string &line)
{
    for (const auto &start : kHostLines)
        if (line.starts_with(start))
            return true;
    return false;
}

}  // namespace

std::vector<std::string> couldnt_create(const std::string &text) { return {text, kFailed}; }

std::vector<std::string> common_console(const std::vector<std::string> &printed)
{
    std::vector<std::string> out;
    for (const auto &line : printed) {
        if (is_host_line(line))
            continue;
        bool host_line = false;
        // Pd prints the echo immediately before the failure line, so the
        // line before it is Pd's echo and not the object's.
        for (const auto &form : kForms)
            if (line == form.failed && !out.empty() && out.back().starts_with(form.echo_prefix)) {
                out.back().erase(0, form.echo_prefix.size());
                out.push_back(kFailed);
                host_line = true;
                break;
            }
        if (!host_line)
            out.push_back(line);
    }
    return out;
}

}  // namespace pdrig
