#pragma once

#include <functional>

namespace tv::test {

// Runs `work` in a child process, after `limit` has set that process's limits
// (address space, file size): what the limits do cannot touch the test's own
// process. True when the child ended normally and `work` held.
bool holdsInChild(const std::function<void()>& limit, const std::function<bool()>& work);

} // namespace tv::test
