#pragma once

#include <string>

namespace tv::test {

// System users for the real servers the tests start (as root). Parallel test
// processes may race here, and useradd, usermod and chpasswd also fail while
// another holds the passwd lock: each tries again for a few seconds. Each
// returns empty on success, else what went wrong.

// Creates `user` with the home folder "/" (which always exists) and `shell`
// when missing; gives an existing user without a home folder "/".
std::string ensureUser(const std::string& user, const std::string& shell);
std::string setPassword(const std::string& user, const std::string& password);

} // namespace tv::test
