#pragma once

#include "app/command_line.h"
#include "main_window/main_window.h"
#include "shell/settings.h"

#include <filesystem>
#include <ostream>

namespace tv::app {

// The command-line modes, on a window that is never shown. Activity-log
// lines go to `log` as they are written.

// The text an update would publish now, then the recent items, newest
// first, one a line, on `out`; nothing is sent. Returns the exit status.
int runDryRun(MainWindow& window, std::ostream& out, std::ostream& log);

// One update run with the stored settings; 0 when it went out to every active server and page and its play
// reached the play history, else 1.
int runOnce(MainWindow& window, std::ostream& log);

// The play history's report of the days asked, from the store the settings name, on `out` or into the file
// asked; what went wrong and the report's warnings on `err`. 0 when written, 1 when the history or the file
// failed, 2 for an output the report may not take, such as the history's own SQLite files. Needs no window.
int runReport(const CommandLine::Report& report, const Settings& settings,
              const std::filesystem::path& programFolder, std::ostream& out, std::ostream& err);

} // namespace tv::app
