/*
 * Runs helper programs and isolated work in forked processes on Linux. ChildProcess forks and
 * execs a program with stdout in a pipe, optional stdin text and stderr going to a file or the
 * same pipe. readLine and readToEnd take from that pipe, while wait, hasEnded and stop reap the
 * child and set m_pid to -1 so it is never reaped twice. tieToParent runs in the child between
 * fork and exec so the child dies with the test. runToEnd chains construction, readToEnd and wait.
 */
#include "child_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tv::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStopLimit = std::chrono::seconds(5);

int exitStatus(int status)
{
    // -1 stands for any end other than a normal exit, such as a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

bool holdsInChild(const std::function<void()>& limit, const std::function<bool()>& work)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    // _exit skips the parent's atexit handlers and its stdio buffers copied into the child.
    if (child == 0) {
        limit();
        _exit(work() ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// PR_SET_PDEATHSIG is set before the parent is checked. If the parent dies after the check, the
// signal still arrives; if it died before, getppid no longer matches.
bool tieToParent(pid_t parent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        return false;
    // The signal mask is inherited across fork and exec, so it is cleared here, and SIGTERM is
    // reset so the death signal really ends the child.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGTERM, SIG_DFL);
    return true;
}

std::string findOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    // Using <= lets an empty last entry run: "/bin:" tries "/bin", then "." for the empty entry.
    // An unset PATH tries only ".".
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t colon = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, colon - start);
        const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / program;
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = colon + 1;
    }
    return {};
}

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::filesystem::path& errorFile,
                           const std::string& input)
{
    if (args.empty())
        throw std::invalid_argument("no program to run");
    const std::string program = args[0].find('/') == std::string::npos ? findOnPath(args[0]) : args[0];
    if (program.empty())
        throw std::runtime_error(args[0] + " is not on PATH");
    // Everything the child needs is made before fork: a test process may run
    // threads, and only async-signal-safe calls are sure to work after it.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::size_t i = 1; i < args.size(); ++i)
        argv.push_back(const_cast<char*>(args[i].c_str()));
    argv.push_back(nullptr);
    const std::string errors = errorFile.string();

    // O_CLOEXEC keeps these ends out of the executed program; dup2 gives the copies it needs
    // without the flag.
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe for " + args[0]);
    int inputEnds[2] = {-1, -1};
    if (!input.empty() && ::pipe2(inputEnds, O_CLOEXEC) != 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        throw std::runtime_error("no pipe for " + args[0]);
    }
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        if (!tieToParent(parent))
            ::_exit(1);
        // Without input, stdin comes from /dev/null, so the child never reads the test's own
        // stdin.
        const int in = input.empty() ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : inputEnds[0];
        const int error =
            errors.empty() ? pipeEnds[1] : ::open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        // 126 reports that the child's files could not be opened, and 127 below reports that exec
        // failed.
        if (in < 0 || error < 0)
            ::_exit(126);
        ::dup2(in, STDIN_FILENO);
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::dup2(error, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // The write end is closed in the parent, so reading sees end of file once the child closes its
    // stdout and stderr.
    m_output = pipeEnds[0];
    if (!input.empty()) {
        ::close(inputEnds[0]);
        // The inputs are a line or two: they fit the pipe, so writing before reading cannot block.
        for (std::size_t sent = 0; m_pid > 0 && sent < input.size();) {
            const ssize_t n = ::write(inputEnds[1], input.data() + sent, input.size() - sent);
            if (n <= 0 && errno != EINTR)
                break;
            sent += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        ::close(inputEnds[1]);
    }
    if (m_pid < 0) {
        ::close(m_output);
        throw std::runtime_error("cannot start " + args[0]);
    }
}

ChildProcess::~ChildProcess()
{
    stop();
    ::close(m_output);
}

// Whole lines already buffered are returned before any polling, so a buffered line comes back even
// after the deadline. Reading "12\nre" returns "12" and keeps "re" for the next call. At end of
// file, a partial line stays in m_pending.
std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (const auto end = m_pending.find('\n'); end != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd ready{m_output, POLLIN, 0};
        // After EINTR the loop retries, with the time left recomputed from the deadline.
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return std::nullopt;
        char buffer[4096];
        const ssize_t n = ::read(m_output, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR))
            return std::nullopt;
        if (n > 0)
            m_pending.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string ChildProcess::readToEnd()
{
    // Starts with what readLine buffered and then blocks until end of file.
    std::string output = std::move(m_pending);
    m_pending.clear();
    char buffer[4096];
    for (ssize_t n; (n = ::read(m_output, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
    return output;
}

int ChildProcess::wait()
{
    if (m_pid <= 0)
        return -1;
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    return exitStatus(status);
}

bool ChildProcess::hasEnded()
{
    if (m_pid <= 0)
        return true;
    int status = 0;
    // Returns 0 while the child still runs, which is not m_pid.
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
        return false;
    m_pid = -1;
    return true;
}

void ChildProcess::stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    // Checks every 5 ms for up to 5 seconds, then falls back to SIGKILL and a blocking wait.
    for (const auto deadline = Clock::now() + kStopLimit; Clock::now() < deadline;) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(m_pid, SIGKILL);
    wait();
}

Finished runToEnd(const std::vector<std::string>& args, const std::string& input)
{
    // An empty errorFile sends stderr into the stdout pipe. Reading to end of file before wait
    // keeps the child from blocking on a full pipe.
    ChildProcess child(args, {}, input);
    Finished finished;
    finished.output = child.readToEnd();
    finished.status = child.wait();
    return finished;
}

} // namespace tv::test
