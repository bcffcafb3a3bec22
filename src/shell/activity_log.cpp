#include "shell/activity_log.h"

#include "shell/date_text.h"
#include "shell/files.h"

#include <fstream>
#include <system_error>

namespace tv {
namespace {

// The first line of `text`, and how many lines follow it; a line break at the very end starts no line.
std::string firstLineAndCount(std::string text)
{
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string::npos)
        return text;
    std::size_t more = 0;
    for (std::size_t at = end; at < text.size(); ++at) {
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
            ++at;
        if ((text[at] == '\r' || text[at] == '\n') && at + 1 < text.size())
            ++more;
    }
    text.resize(end);
    if (more > 0)
        text += " (and " + std::to_string(more) + (more == 1 ? " more line)" : " more lines)");
    return text;
}

} // namespace

ActivityLog::ActivityLog(ListBox& list, const platform::Clock& clock, std::filesystem::path programFolder)
    : m_list(list), m_clock(clock), m_folder(std::move(programFolder))
{
}

void ActivityLog::LogActivity(const std::string& message)
{
    // Masked before the lines are counted, so a secret spread over lines is hidden whole.
    const std::string line = firstLineAndCount(m_secrets.masked(message));
    const platform::LocalDateTime now = m_clock.localNow();
    appendToFile(generalDate(now) + "    " + line + "\r\n ");

    if (m_list.count() > kMaxListItems)
        m_list.clear();
    m_list.addItem(longTime(now) + "      " + line);
    m_list.setSelectedIndex(static_cast<int>(m_list.count()) - 1);

    if (m_echo)
        m_echo(line);
}

// Each entry starts on the file's last byte, replacing the blank the previous
// entry left there, so the file is always whole lines plus one blank. An entry
// that does not fit (a full disk) is taken back whole. Any step that fails is
// skipped: the log is where failures would be reported.
void ActivityLog::appendToFile(const std::string& entry) const
{
    const std::filesystem::path path = filePath();
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // The full file stays as the older record, so the latest entries always
    // survive; nothing is deleted, and a file that cannot be renamed grows on.
    // It is closed to others before it moves, as the new file is.
    if (!ec && size > kMaxFileBytes) {
        keepToOwner(path);
        std::filesystem::rename(path, oldFilePath(), ec);
    }
    // The log quotes what servers answer: it is for its owner's eyes alone.
    keepToOwner(path);

    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!file.is_open()) {
        file.clear();
        file.open(path, std::ios::out | std::ios::binary);
        if (!file.is_open())
            return;
    }
    file.seekp(0, std::ios::end);
    const std::streamoff length = file.tellp();
    if (length > 0)
        file.seekp(length - 1);
    file.write(entry.data(), static_cast<std::streamsize>(entry.size()));
    file.flush();
    if (file || length < 0)
        return;
    file.close();
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(length), ec);
    if (length > 0) {
        // The blank the entry began on goes back; its byte is already on disk.
        std::fstream blank(path, std::ios::in | std::ios::out | std::ios::binary);
        blank.seekp(length - 1);
        blank.put(' ');
    }
}

} // namespace tv
