#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <tuple>

namespace tv::app {
namespace {

// Arguments come in the system's encoding (UTF-8 here) and go back the same way.
QString argumentText(const std::string& argument)
{
    return QString::fromLocal8Bit(argument.data(), static_cast<qsizetype>(argument.size()));
}

std::string argumentBytes(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"));
    const QCommandLineOption once(QStringLiteral("once"));
    const QCommandLineOption settingsFile(QStringLiteral("settings-file"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption programFolder(QStringLiteral("program-folder"), QString(), QStringLiteral("DIR"));
    parser.addOptions({help, version, dryRun, once, settingsFile, programFolder});

    QStringList texts{QStringLiteral("trackvane")};
    for (const std::string& argument : arguments)
        texts << argumentText(argument);

    CommandLine line;
    if (!parser.parse(texts)) {
        line.error = argumentBytes(parser.errorText());
        return line;
    }
    if (!parser.positionalArguments().isEmpty()) {
        line.error = "unknown argument: " + argumentBytes(parser.positionalArguments().front());
        return line;
    }
    if (parser.isSet(dryRun) && parser.isSet(once)) {
        line.error = "choose one of --dry-run and --once";
        return line;
    }
    line.mode = parser.isSet(dryRun) ? CommandLine::Mode::DryRun
                : parser.isSet(once) ? CommandLine::Mode::Once
                                     : CommandLine::Mode::Window;
    line.help = parser.isSet(help);
    line.version = parser.isSet(version);
    for (const auto& [option, value, name] :
         {std::tuple{&settingsFile, &line.settingsFile, "--settings-file"},
          std::tuple{&programFolder, &line.programFolder, "--program-folder"}}) {
        if (!parser.isSet(*option))
            continue;
        *value = argumentBytes(parser.value(*option));
        if ((*value)->empty()) {
            line.error = std::string(name) + " needs a value";
            return line;
        }
    }
    return line;
}

std::string versionText(const std::string& program)
{
    return program + " " + TRACKVANE_VERSION + "\n";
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
           "                         is 0 when every active server was updated and every page\n"
           "                         uploaded\n"
           "  --version              print the version and stop\n"
           "  -h, --help             print this text and stop\n";
}

} // namespace tv::app
