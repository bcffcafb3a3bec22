#include "history/report_command.h"

#include "history/report_output.h"
#include "shell/failure.h"

#include <optional>
#include <sstream>

namespace tv::history {

int produceReport(const ReportRequest& request, HistoryStore& store, const ReportService& service,
                  std::ostream& out, std::ostream& err)
{
    std::filesystem::path file = request.output;
    std::error_code ec;
    if (!file.empty() && std::filesystem::is_directory(file, ec))
        file /= defaultReportName(request.format, service, request.first, request.last);
    const auto cannotWrite = [&err, &file](const Failure& e) {
        err << "The report cannot be written to " << file.string() << ": " << e.description() << "\n";
        return 1;
    };

    // The output is settled before the history is read, so that one the report may not take costs nothing.
    std::optional<ReportOutput> output;
    if (!file.empty()) {
        try {
            output = reportOutput(file, request.history);
        } catch (const ReportOutputRefused& e) {
            err << e.what() << "\n";
            return 2;
        } catch (const Failure& e) {
            return cannotWrite(e);
        }
    }

    PlayList found;
    try {
        found = store.plays(request.first, request.last);
    } catch (const HistoryError& e) {
        err << "The play history cannot be read: " << e.what() << "\n";
        return 1;
    }
    // The report holds every play that reads; each one that does not is named, and the report is not whole.
    for (const std::string& unreadable : found.unreadable)
        err << "Left out of the report: " << unreadable << "\n";
    const std::vector<PlayRecord>& plays = found.plays;

    std::ostringstream text;
    const ReportFigures figures = writeReport(text, request.format, plays, service);
    if (!output) {
        out << text.view();
        out.flush();
    } else {
        try {
            writeReportOutput(*output, text.view());
        } catch (const Failure& e) {
            return cannotWrite(e);
        }
        err << figures.plays << " plays written to " << file.string() << "\n";
    }
    if (request.format == ReportFormat::SoundExchange && figures.withoutListeners > 0)
        err << "Warning: " << figures.withoutListeners << " of " << figures.plays
            << " plays have no listener figure and are reported with 0 performances\n";
    return out.good() && found.unreadable.empty() ? 0 : 1;
}

} // namespace tv::history
