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

// --report FROM TO [--format F] [--output FILE]; the reason when they make no report.
std::string readReport(const QCommandLineParser& parser, const QCommandLineOption& format,
                       const QCommandLineOption& output, CommandLine::Report& report)
{
    const QStringList days = parser.positionalArguments();
    if (days.size() != 2)
        return "--report needs two dates, FROM and TO (YYYY-MM-DD)";
    const history::ReportDays range = history::reportDays(argumentBytes(days[0]), argumentBytes(days[1]));
    if (!range.ok())
        return "--report: " + range.error;
    report.first = range.first;
    report.last = range.last;
    if (parser.isSet(format)) {
        const auto named = history::reportFormatNamed(argumentBytes(parser.value(format)));
        if (!named)
            return "--format is csv, soundexchange or json";
        report.format = *named;
    }
    if (parser.isSet(output)) {
        report.output = argumentBytes(parser.value(output));
        if (report.output.empty())
            return "--output needs a value";
    }
    return {};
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
    const QCommandLineOption report(QStringLiteral("report"));
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption output(QStringLiteral("output"), QString(), QStringLiteral("FILE"));
    parser.addOptions({help, version, dryRun, once, settingsFile, programFolder, report, format, output});

    QStringList texts{QStringLiteral("trackvane")};
    for (const std::string& argument : arguments)
        texts << argumentText(argument);

    CommandLine line;
    if (!parser.parse(texts)) {
        line.error = argumentBytes(parser.errorText());
        return line;
    }
    if (parser.isSet(report)) {
        line.error = readReport(parser, format, output, line.report);
        if (!line.error.empty())
            return line;
        if (parser.isSet(dryRun) || parser.isSet(once)) {
            line.error = "--report goes alone, without --dry-run or --once";
            return line;
        }
    } else if (parser.isSet(format) || parser.isSet(output)) {
        line.error = "--format and --output go with --report";
        return line;
    } else if (!parser.positionalArguments().isEmpty()) {
        line.error = "unknown argument: " + argumentBytes(parser.positionalArguments().front());
        return line;
    }
    if (parser.isSet(dryRun) && parser.isSet(once)) {
        line.error = "choose one of --dry-run and --once";
        return line;
    }
    line.mode = parser.isSet(dryRun) ? CommandLine::Mode::DryRun
                : parser.isSet(once) ? CommandLine::Mode::Once
                : parser.isSet(report) ? CommandLine::Mode::Report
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
           "       " + program + " [--settings-file FILE] [--program-folder DIR] --report FROM TO\n"
           "           [--format csv|soundexchange|json] [--output FILE]\n"
           "\n"
           "Publishes what the station plays now. Without --dry-run, --once or --report it opens its\n"
           "window and lives in the notification area.\n"
           "\n"
           "  --settings-file FILE   keep the settings in FILE instead of the user's own\n"
           "  --program-folder DIR   the folder of log.txt, the pages, icons and help\n"
           "                         (default: the folder of the program)\n"
           "  --dry-run              print what an update would publish now, then the recent\n"
           "                         items, newest first; nothing is sent\n"
           "  --once                 run one update and print the activity log; the exit status\n"
           "                         is 0 when every active server was updated and every page\n"
           "                         uploaded\n"
           "                         (both take one reading of the playout input; an input that\n"
           "                         takes pushes has none, and they end with exit status 2)\n"
           "  --report FROM TO       print the plays of the days FROM to TO (YYYY-MM-DD, both\n"
           "                         included, at most 366 days) from the play history\n"
           "  --format F             csv (the default), soundexchange (a census Report of Use)\n"
           "                         or json\n"
           "  --output FILE          write the report to FILE instead (a link is followed, a pipe\n"
           "                         or a device written into, never the play history's files);\n"
           "                         a folder takes it under its default name\n"
           "  --version              print the version and stop\n"
           "  -h, --help             print this text and stop\n";
}

} // namespace tv::app
