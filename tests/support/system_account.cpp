#include "system_account.h"

#include "child_process.h"

#include <chrono>
#include <filesystem>
#include <pwd.h>
#include <thread>

namespace tv::test {
namespace {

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
        const Finished done = ::getpwnam(user.c_str())
            ? runToEnd({"/usr/sbin/usermod", "-d", "/", user})
            : runToEnd({"/usr/sbin/useradd", "-M", "-d", "/", "-s", shell, user});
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
        const Finished changed = runToEnd({"/usr/sbin/chpasswd"}, user + ":" + password + "\n");
        if (changed.status == 0)
            return {};
        why = changed.output;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "chpasswd for " + user + " failed: " + why;
}

} // namespace tv::test
