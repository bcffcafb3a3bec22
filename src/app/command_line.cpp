#include "app/command_line.h"

namespace tv::app {
namespace {

// "--name value" or "--name=value"; false when `argument` is not this option.
bool optionValue(const std::vector<std::string>& arguments, std::size_t& i, const std::string& name,
                 std::optional<std::string>& value, std::string& error)
{
    const std::string& argument = arguments[i];
    if (argument.rfind(name + "=", 0) == 0) {
        value = argument.substr(name.size() + 1);
    } else if (argument == name) {
        if (i + 1 >= arguments.size()) {
            error = name + " needs a value";
            return true;
        }
        value = arguments[++i];
    } else {
        return false;
    }
    if (value->empty())
        error = name + " needs a value";
    return true;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    const auto setMode = [&line](CommandLine::Mode mode) {
        if (line.mode != CommandLine::Mode::Window && line.mode != mode)
            line.error = "choose one of --dry-run and --once";
        line.mode = mode;
    };
    for (std::size_t i = 0; i < arguments.size() && line.error.empty(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--dry-run")
            setMode(CommandLine::Mode::DryRun);
        else if (argument == "--once")
            setMode(CommandLine::Mode::Once);
        else if (argument == "--help" || argument == "-h")
            line.help = true;
        else if (optionValue(arguments, i, "--settings-file", line.settingsFile, line.error) ||
                 optionValue(arguments, i, "--program-folder", line.programFolder, line.error))
            continue;
        else
            line.error = "unknown argument: " + argument;
    }
    return line;
}

std::string usage(const std::string& program)
{
    return "Usage: " + program +
           " [--settings-file FILE] [--program-folder DIR] [--dry-run | --once]\n"
           "\n"
           "Publishes what the station plays now. Without --dry-run or --once it opens its window\n"
           "and lives in the notification area.\n"
           "\n"
           "  --settings-file FILE   keep the settings in FILE instead of the user's own\n"
           "  --program-folder DIR   the folder of log.txt, the pages, icons and help\n"
           "                         (default: the folder of the program)\n"
           "  --dry-run              print what an update would publish now, then the recent\n"
           "                         items, newest first; nothing is sent\n"
           "  --once                 run one update and print the activity log; the exit status\n"
           "                         is 0 when every active server was updated\n";
}

} // namespace tv::app
