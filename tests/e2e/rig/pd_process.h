// Runs the real Pd on a patch, headless and as fast as the CPU allows, and
// gives back what it printed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pdrig {

// Where the pd binary and the module under test live.
struct Host {
    // The command that starts pd: the executable, or a launcher and its
    // arguments before it (an emulator, say: "qemu-aarch64 -L ROOT ROOT/usr/bin/pd").
    std::vector<std::string> pd;
    std::string module_dir;  // the directory of the built object, for -path
    // Hosts slower than the machine (an emulator) get this many times the
    // time a run is allowed.
    double slowdown = 1;
    // The pair the build configured (ONDAVI_PD_BINARY, ONDAVI_MODULE_DIR),
    // unless the environment names another host: ONDAVI_PD (the command,
    // words split at blanks), ONDAVI_MODULE_DIR, ONDAVI_PD_SLOWDOWN.
    static Host from_build();
};

struct RunResult {
    bool finished = false;             // exited before the timeout (else it was killed)
    int exit_status = -1;              // its exit status when it finished normally
    std::vector<std::string> printed;  // stderr, line by line, as Pd printed it
    std::vector<std::string> console;  // the same in the one form of common_console()
};

// A scratch directory of its own for each run, so that runs can go in
// parallel.  Removed on destruction unless keep() was called.
class WorkDir {
public:
    WorkDir();
    ~WorkDir();
    WorkDir(const WorkDir &) = delete;
    WorkDir &operator=(const WorkDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::string file(const std::string &name) const { return (path_ / name).string(); }
    void keep() { keep_ = true; }

private:
    std::filesystem::path path_;
    bool keep_ = false;
};

// Runs `pd -nogui -nosound -nomidi -batch -nrt -stderr -noprefs -r RATE
// -path MODULE_DIR -open PATCH` in the patch's directory.  A patch that does
// not quit by itself is killed after timeout_seconds.
RunResult run_pd(const Host &host, const std::string &patch, int sample_rate, double timeout_seconds = 30);

}  // namespace pdrig
