#pragma once

#include <chrono>
#include <sys/types.h>

namespace tv::test {

// Ends every process below `root`, from the leaves up, so each is reaped by
// its still-running parent and no zombie is left to init; gives up after
// `limit`. Servers such as vsftpd and sshd move each session to a session of
// its own and do not end it with the listener.
void endDescendants(pid_t root, std::chrono::milliseconds limit);

// Sends `signal` to every live process below `root`.
void signalDescendants(pid_t root, int signal);

} // namespace tv::test
