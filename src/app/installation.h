#pragma once

#include "app/command_line.h"
#include "platform/qt/qt_platform.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tv::app {

// Where one run keeps its settings, its secrets and its files.
struct Installation {
    platform::qt::StoreLocations stores;
    platform::Environment environment;
    std::filesystem::path programFolder;
    // The program as the desktop starts it again (autostart): the executable
    // and the options that chose this run's files.
    std::string command{};
};

// From the command line, the executable's name and folder (needs the
// application object).
Installation installationFor(const CommandLine& line);

// The program folder: the one given; else the executable's own folder when
// it holds the shipped files (a build tree, a portable copy); else, for a
// program installed with its files in ../share/trackvane, `userFolder`,
// seeded with them; else the executable's folder.
std::filesystem::path chooseProgramFolder(const std::optional<std::string>& given,
                                          const std::filesystem::path& executableFolder,
                                          const std::filesystem::path& userFolder);

// A desktop entry's Exec argument as the entry file holds it: quoted, its
// reserved characters escaped, then every backslash doubled (the file's own
// string escape) and "%" written "%%" (field codes).
std::string desktopExecArgument(const std::string& argument);

// Copies every file of `shipped` that `folder` lacks; the user's own files
// (a song-history page they edited, say) stay as they are.
void seedProgramFolder(const std::filesystem::path& shipped, const std::filesystem::path& folder);

} // namespace tv::app
