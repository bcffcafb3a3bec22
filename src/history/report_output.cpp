#include "history/report_output.h"

#include "shell/failure.h"
#include "shell/files.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

namespace tv::history {
namespace {

namespace fs = std::filesystem;

Failure failureOf(const std::error_code& error)
{
    return {error.value(), error.message()};
}

Failure failureOf(int number)
{
    return failureOf(std::error_code(number != 0 ? number : EIO, std::generic_category()));
}

// The database itself, then the journals SQLite keeps beside it under its name.
constexpr std::array<const char*, 4> kHistoryFileSuffixes{"", "-wal", "-shm", "-journal"};

// The file an open of `path` reaches: the links of its last part followed (a link to no file yet leads to where
// that file would be made), the folders on the way made canonical, so that two spellings of one place are equal.
fs::path reached(fs::path path)
{
    std::error_code error;
    path = fs::absolute(path, error);
    for (int links = 0; !error && fs::is_symlink(fs::symlink_status(path, error)); ++links) {
        // The system's own bound on a chain of links.
        if (links == 40)
            throw failureOf(static_cast<int>(std::errc::too_many_symbolic_link_levels));
        path = path.parent_path() / fs::read_symlink(path, error);
    }
    if (error && error != std::errc::no_such_file_or_directory)
        throw failureOf(error);
    const fs::path canonical = fs::weakly_canonical(path, error);
    if (error)
        throw failureOf(error);
    return canonical;
}

// The report never takes the place of the history: not by its name, another name of it, nor a link to it.
void refuseTheHistory(const fs::path& asked, const std::vector<fs::path>& history)
{
    if (history.empty())
        return;
    const fs::path target = reached(asked);
    std::vector<fs::path> databases;
    // SQLite names its journals after the file it opened, which may be the one a link leads to.
    for (const fs::path& file : history)
        databases.insert(databases.end(), {file, reached(file)});
    for (const fs::path& database : databases) {
        for (const char* suffix : kHistoryFileSuffixes) {
            const fs::path name = database.string() + suffix;
            std::error_code ignored;
            if (reached(name) == target || fs::equivalent(asked, name, ignored))
                throw ReportOutputRefused("The report is not written to " + asked.string() +
                                          ": it would replace the play history's file " + name.string());
        }
    }
}

} // namespace

ReportOutput reportOutput(const fs::path& asked, const std::vector<fs::path>& history)
{
    refuseTheHistory(asked, history);
    std::error_code error;
    const fs::file_status status = fs::status(asked, error);
    switch (status.type()) {
    case fs::file_type::not_found:
    case fs::file_type::regular:
        return {reached(asked), true};
    case fs::file_type::fifo:
    case fs::file_type::character:
        return {asked, false};
    case fs::file_type::none:
        throw failureOf(error);
    default:
        throw ReportOutputRefused("The report is not written to " + asked.string() +
                                  ": it is neither a file, a pipe nor a character device");
    }
}

void writeReportOutput(const ReportOutput& output, std::string_view bytes)
{
    if (output.replaced) {
        saveFileAtomically(output.path, bytes);
        return;
    }
    errno = 0;
    std::FILE* file = std::fopen(output.path.string().c_str(), "wb");
    if (!file)
        throw failureOf(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        throw failureOf(written ? errno : writeError);
}

} // namespace tv::history
