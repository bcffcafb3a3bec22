#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tv::test {

// Runs `work` in a child process, after `limit` has set that process's limits
// (address space, file size): what the limits do cannot touch the test's own
// process. True when the child ended normally and `work` held.
bool holdsInChild(const std::function<void()>& limit, const std::function<bool()>& work);

// For a child between fork and exec (async-signal-safe): it will die with the
// thread that forked it, and takes SIGTERM's default with no signal blocked.
// False when `parent` has already gone.
bool tieToParent(pid_t parent);

// The full path of `program` in a folder of PATH; empty when none has it.
std::string findOnPath(const std::string& program);

// A program running beside the test, its stdout read through a pipe and its
// stderr going to `errorFile` (into the same pipe when that is empty); its
// stdin holds `input`, then ends. It dies with the test's process and is
// stopped when destroyed.
class ChildProcess final {
public:
    // `args[0]` is a path, or a name looked up on PATH. Throws when it cannot start.
    explicit ChildProcess(const std::vector<std::string>& args, const std::filesystem::path& errorFile = {},
                          const std::string& input = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line it prints, without its end; nullopt when it closed its
    // stdout or printed no whole line within `limit`.
    std::optional<std::string> readLine(std::chrono::milliseconds limit);
    // Everything it prints from now until it closes its stdout.
    std::string readToEnd();
    // Waits for it to end: its exit status, or -1 when a signal ended it.
    int wait();
    // Whether it has ended (it is then reaped), without waiting.
    bool hasEnded();
    pid_t pid() const { return m_pid; }
    // SIGTERM, then SIGKILL if it is still there after a few seconds; waits for it.
    void stop();

private:
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_pending; // read but not yet taken as a line
};

// Runs a program to its end with `input` on its stdin: its exit status and
// everything it printed on stdout and stderr.
struct Finished {
    int status = -1;
    std::string output;
};
Finished runToEnd(const std::vector<std::string>& args, const std::string& input = {});

} // namespace tv::test
