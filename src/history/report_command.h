#pragma once

#include "history/history_store.h"
#include "history/report_formats.h"

#include <filesystem>
#include <ostream>
#include <vector>

namespace tv::history {

struct ReportRequest {
    Day first;
    Day last;
    ReportFormat format = ReportFormat::Csv;
    // Empty: to `out`. A folder that exists: a file in it under the report's default name. Else the file, or the
    // pipe or character device, that name reaches (see reportOutput).
    std::filesystem::path output;
    // The play history's own files, which the report never replaces (see historyFiles).
    std::vector<std::filesystem::path> history;
};

// Reads the plays of the days asked and writes the report, a file (when one is asked) replaced in one step.
// Says on `err` how many plays a SoundExchange report counts with 0 performances, and what failed. Returns
// the exit status: 0 written, 1 when the store or the file failed, 2 for an output the report may not take
// (the history's own files, or what is neither a file, a folder, a pipe nor a character device).
int produceReport(const ReportRequest& request, HistoryStore& store, const ReportService& service,
                  std::ostream& out, std::ostream& err);

} // namespace tv::history
