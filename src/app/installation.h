#pragma once

#include "app/command_line.h"
#include "platform/qt/qt_platform.h"

#include <filesystem>

namespace tv::app {

// Where one run keeps its settings, its secrets and its files.
struct Installation {
    platform::qt::StoreLocations stores;
    platform::Environment environment;
    std::filesystem::path programFolder;
};

// From the command line, the executable's name and folder (needs the
// application object).
Installation installationFor(const CommandLine& line);

} // namespace tv::app
