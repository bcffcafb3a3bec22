#include "history/report_command.h"

#include "shell/failure.h"
#include "shell/files.h"

#include <sstream>

namespace tv::history {

int produceReport(const ReportRequest& request, HistoryStore& store, const ReportService& service,
                  std::ostream& out, std::ostream& err)
{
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
    if (request.output.empty()) {
        out << text.view();
        out.flush();
    } else {
        std::filesystem::path file = request.output;
        std::error_code ec;
        if (std::filesystem::is_directory(file, ec))
            file /= defaultReportName(request.format, service, request.first, request.last);
        try {
            saveFileAtomically(file, text.view());
        } catch (const Failure& e) {
            err << "The report cannot be written to " << file.string() << ": " << e.description() << "\n";
            return 1;
        }
        err << figures.plays << " plays written to " << file.string() << "\n";
    }
    if (request.format == ReportFormat::SoundExchange && figures.withoutListeners > 0)
        err << "Warning: " << figures.withoutListeners << " of " << figures.plays
            << " plays have no listener figure and are reported with 0 performances\n";
    return out.good() && found.unreadable.empty() ? 0 : 1;
}

} // namespace tv::history
