#pragma once

#include <sys/types.h>

namespace tv::bench {

// CPU seconds of all the threads of a process, from the scheduler's own
// nanosecond count (the tick-based figures of /proc/<pid>/stat are too coarse
// for an idle minute).
double cpuSeconds(pid_t pid);
// The process's resident memory; -1 when it cannot be read.
long residentKiB(pid_t pid);
// A tray on the X display, as an operator's desktop has, for the program to hide to.
pid_t startTray();

} // namespace tv::bench
