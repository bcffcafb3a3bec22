#include "child_process.h"

#include <sys/wait.h>
#include <unistd.h>

namespace tv::test {

bool holdsInChild(const std::function<void()>& limit, const std::function<bool()>& work)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        limit();
        _exit(work() ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace tv::test
