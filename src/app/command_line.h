#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tv::app {

struct CommandLine {
    enum class Mode { Window, DryRun, Once };
    Mode mode = Mode::Window;
    bool help = false;
    std::optional<std::string> settingsFile;
    std::optional<std::string> programFolder;
    // Set when the arguments make no sense; the program then prints it with the usage.
    std::string error;
};

// `arguments` without the program name.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);
std::string usage(const std::string& program);

} // namespace tv::app
