#pragma once

#include "history/report_days.h"
#include "history/report_formats.h"

#include <optional>
#include <string>
#include <vector>

namespace tv::app {

struct CommandLine {
    enum class Mode { Window, DryRun, Once, Report };
    Mode mode = Mode::Window;
    // What --report asks for: its days, format and output ("" for standard output).
    struct Report {
        history::Day first;
        history::Day last;
        history::ReportFormat format = history::ReportFormat::Csv;
        std::string output;
    } report;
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
