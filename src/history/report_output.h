#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tv::history {

// An output a report must not take, and why.
class ReportOutputRefused final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the bytes of a report asked into a file go.
struct ReportOutput {
    std::filesystem::path path;
    bool replaced = true; // a file, replaced in one step; else a pipe or a character device, written into
};

// The output `asked` names (not a folder: the caller has put the report's name in it): links are followed, so a
// link stays a link and the file it leads to takes the report. `history` are the play history's own files (its
// SQLite file, the journal of the plays that wait): the report never takes their place, nor that of the
// journals SQLite keeps beside them, whether they exist now or not, whatever the name or link that leads to
// them. Throws ReportOutputRefused for those and for what is neither a file, a pipe nor a character device;
// tv::Failure when the path cannot be looked at.
ReportOutput reportOutput(const std::filesystem::path& asked, const std::vector<std::filesystem::path>& history);

// Writes the report there. Throws tv::Failure saying what failed.
void writeReportOutput(const ReportOutput& output, std::string_view bytes);

} // namespace tv::history
