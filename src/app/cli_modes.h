#pragma once

#include "main_window/main_window.h"

#include <ostream>

namespace tv::app {

// The command-line modes, on a window that is never shown. Activity-log
// lines go to `log` as they are written.

// The text an update would publish now, then the recent items, newest
// first, one a line, on `out`; nothing is sent. Returns the exit status.
int runDryRun(MainWindow& window, std::ostream& out, std::ostream& log);

// One update run with the stored settings; 0 when it returned true, else 1.
int runOnce(MainWindow& window, std::ostream& log);

} // namespace tv::app
