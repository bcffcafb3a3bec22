#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tv::app {

struct CommandLine {
    enum class Mode { Window, DryRun, Once };
    Mode mode = Mode::Window;
    bool help = false;
    bool version = false;
    std::optional<std::string> settingsFile;
    std::optional<std::string> programFolder;
    // Set when the arguments make no sense; the program then prints it with the usage.
    std::string error;
};

// `arguments` without the program name. Options may be given as "--name
// value" or "--name=value"; anything unknown is an error.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);
std::string usage(const std::string& program);
// "<program> <version>" and a line end.
std::string versionText(const std::string& program);

} // namespace tv::app
