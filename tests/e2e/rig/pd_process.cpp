/*
 * Starts Pd as a child process on one patch, bounds its running time and collects what it printed.
 * Host supplies the command and module directory, and WorkDir a private directory for the patch.
 * run_pd() sends the child's output to console.txt beside the patch, has wait_for() reap the
 * child, and only then reads the log back, both as printed and in the common form.
 */
#include "pd_process.h"

#include "host_console.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves it to the program to declare this; it is passed on so that the child inherits the
// environment.
extern char **environ;

namespace pdrig {

namespace {

std::vector<std::string> split_words(const std::string &text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

}  // namespace

Host Host::from_build()
{
#if defined(ONDAVI_PD_BINARY) && defined(ONDAVI_MODULE_DIR)
    Host host{{ONDAVI_PD_BINARY}, ONDAVI_MODULE_DIR};
#else
    Host host{{"pd"}, "."};
#endif
    // A variable that is set but empty counts as unset, here and for the two below.
    if (const char *pd = std::getenv("ONDAVI_PD"); pd && *pd)
        host.pd = split_words(pd);
    if (const char *dir = std::getenv("ONDAVI_MODULE_DIR"); dir && *dir)
        host.module_dir = dir;
    // Values under 1 are raised to 1, and so is text that is no number, which strtod turns into 0.
    // With 4, a 30 second limit becomes 120.
    if (const char *slow = std::getenv("ONDAVI_PD_SLOWDOWN"); slow && *slow)
        host.slowdown = std::max(1.0, std::strtod(slow, nullptr));
    return host;
}

WorkDir::WorkDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ondavi-e2e-XXXXXX").string();
    // mkdtemp overwrites the six X in place, so it needs the string's own writable buffer.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

WorkDir::~WorkDir()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!keep_)
        std::filesystem::remove_all(path_, ignored);
}

namespace {

// A Pd under wine (Windows) ends its console lines in CRLF: the CR is dropped,
// so that every host prints the same texts.
std::vector<std::string> read_lines(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Waits for the child; kills it (that one pid only) when time runs out.
RunResult wait_for(pid_t pid, double timeout_seconds)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::duration<double>(timeout_seconds);
    RunResult result;
    int status = 0;
    for (;;) {
        // With WNOHANG the call returns 0 while the child still runs, which leads to the deadline
        // check and a short sleep.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            throw std::runtime_error("waitpid failed");
        if (clock::now() > deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait ends soon; it reaps the child and
            // leaves no zombie. The result keeps its defaults, not finished and status -1.
            waitpid(pid, &status, 0);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A child ended by a signal of its own is also reported as not finished, with status -1.
    result.finished = WIFEXITED(status);
    result.exit_status = result.finished ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace

RunResult run_pd(const Host &host, const std::string &patch, int sample_rate, double timeout_seconds)
{
    const std::filesystem::path patch_path(patch);
    const std::string dir = patch_path.parent_path().string();
    const std::string log = (patch_path.parent_path() / "console.txt").string();
    const std::string rate = std::to_string(sample_rate);
    const std::string name = patch_path.filename().string();

    std::vector<std::string> args = host.pd;
    args.insert(args.end(), {"-nogui", "-nosound", "-nomidi", "-batch", "-nrt", "-stderr", "-noprefs", "-r", rate,
                             "-path", host.module_dir, "-open", name});
    // These pointers refer to the strings in args, so args must not change until the spawn has
    // returned.
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // stdout and stderr both go to the log; stdin is closed off.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // File actions run in the order added: the log is opened before the change of directory, so a
    // relative path still resolves against the caller's directory.
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Duplicating the descriptor shares one file offset, so the two streams do not overwrite each
    // other.
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    // The patch's relative file names (WAV inputs and outputs) resolve
    // against its own directory; run there as well for anything else.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + args[0]);

    RunResult result = wait_for(pid, timeout_seconds * host.slowdown);
    // After a timeout too, the log holds whatever Pd had written before it was killed.
    result.printed = read_lines(log);
    result.console = common_console(result.printed);
    return result;
}

}  // namespace pdrig
