#include "system_account.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tv::test {
namespace {

struct Ran {
    int status = -1;
    std::string output;
};

// Runs a program to its end with `input` on its stdin; its stdout and stderr together.
Ran runWithInput(const std::vector<std::string>& args, const std::string& input = {})
{
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return {-1, "pipe failed"};
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return {-1, "pipe failed"};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (pid < 0) {
        ::close(in[1]);
        ::close(out[0]);
        return {-1, "fork failed"};
    }
    // The inputs are a line or two: they fit the pipe, so writing first cannot block.
    for (std::size_t sent = 0; sent < input.size();) {
        const ssize_t n = ::write(in[1], input.data() + sent, input.size() - sent);
        if (n <= 0 && errno != EINTR)
            break;
        sent += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    ::close(in[1]);
    Ran ran;
    char buffer[1024];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0)
            ran.output.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

bool hasHome(const std::string& user)
{
    const passwd* account = ::getpwnam(user.c_str());
    std::error_code ec;
    return account && std::filesystem::is_directory(account->pw_dir, ec);
}

} // namespace

std::string ensureUser(const std::string& user, const std::string& shell)
{
    std::string why;
    for (int attempt = 0; attempt < 30; ++attempt) {
        if (hasHome(user))
            return {};
        const Ran done = ::getpwnam(user.c_str())
            ? runWithInput({"/usr/sbin/usermod", "-d", "/", user})
            : runWithInput({"/usr/sbin/useradd", "-M", "-d", "/", "-s", shell, user});
        if (done.status == 0 && hasHome(user))
            return {};
        why = done.output;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "cannot create the user " + user + " with a home folder: " + why;
}

std::string setPassword(const std::string& user, const std::string& password)
{
    std::string why;
    for (int attempt = 0; attempt < 30; ++attempt) {
        const Ran changed = runWithInput({"/usr/sbin/chpasswd"}, user + ":" + password + "\n");
        if (changed.status == 0)
            return {};
        why = changed.output;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "chpasswd for " + user + " failed: " + why;
}

} // namespace tv::test
