#include "app/cli_modes.h"

#include "history/history_settings.h"
#include "history/report_command.h"
#include "shell/charsets.h"

#include <iostream>
#include <string>
#include <vector>

namespace tv::app {
namespace {

// The console reads UTF-8, whatever the encoding of the played log.
void echoLog(MainWindow& window, std::ostream& log)
{
    window.window().log.setEcho([&log](const std::string& line) { log << charsets::toUtf8(line) << std::endl; });
}

// An input of another playout system gives its first song within the server time-out; a push input has none
// to give without the running program.
bool awaitReading(MainWindow& window)
{
    WindowContext& context = window.window();
    if (window.input().awaitReading(context.waits, context.serverTimeOut.fromNow()))
        return true;
    std::cerr << "The input takes songs pushed to the running program only: start Trackvane without --once or "
                 "--dry-run."
              << std::endl;
    return false;
}

} // namespace

int runDryRun(MainWindow& window, std::ostream& out, std::ostream& log)
{
    echoLog(window, log);
    window.loadSettings();
    if (!awaitReading(window))
        return 2;
    std::vector<std::string> recent;
    out << charsets::toUtf8(window.input().latestInfo(&recent)) << '\n';
    for (const std::string& item : recent)
        out << charsets::toUtf8(item) << '\n';
    out.flush();
    return 0;
}

int runOnce(MainWindow& window, std::ostream& log)
{
    echoLog(window, log);
    window.loadSettings();
    if (!awaitReading(window))
        return 2;
    const bool published = window.runner().UpdateRun("", -1);
    window.runner().waitForStages();
    // The servers answer side by side, after the run itself has ended, and
    // the song targets' requests may still be on their way.
    const bool served = published && window.runner().waitForServers();
    window.web().waitUntilIdle();
    WindowContext& context = window.window();
    context.waits.until([&window] { return !window.parts().rds.sending(); }, 20, context.serverTimeOut.fromNow());
    // The run's play is in the history now, or waits in the journal for the next start.
    const bool kept = window.parts().history.finish();
    return served && !window.parts().webServer.anyFailed() && kept ? 0 : 1;
}

int runReport(const CommandLine::Report& report, const Settings& settings,
              const std::filesystem::path& programFolder, std::ostream& out, std::ostream& err)
{
    std::unique_ptr<history::HistoryStore> store;
    std::vector<std::filesystem::path> historyFiles;
    try {
        store = history::openHistoryStore(settings, programFolder);
        historyFiles = history::historyFiles(settings, programFolder);
    } catch (const history::HistoryError& e) {
        err << e.what() << "\n";
        return 1;
    }
    return history::produceReport({report.first, report.last, report.format, report.output, historyFiles}, *store,
                                  history::reportService(settings), out, err);
}

} // namespace tv::app
