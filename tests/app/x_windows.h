#pragma once

#include <cstdint>
#include <sys/types.h>
#include <vector>

// Top-level windows on the X display of DISPLAY, as a window manager sees them.
namespace tv::test::x {

// Presses the window's close box: the WM_DELETE_WINDOW message a window
// manager sends.
void pressCloseBox(std::uint32_t window);

// The mapped top-level windows of a process (by their _NET_WM_PID).
std::vector<std::uint32_t> shownWindowsOf(pid_t pid);

} // namespace tv::test::x
