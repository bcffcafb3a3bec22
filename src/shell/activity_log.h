#pragma once

#include "platform/clock.h"
#include "shell/controls.h"
#include "shell/secret_mask.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace tv {

// The one record of what the program did: each line goes to "log.txt" in the
// program folder and to the history list. No entry carries a secret the log
// holds, nor more than one line: what follows a line break is counted, not
// written, so a reply of many lines is one entry and forges none of its own.
class ActivityLog final {
public:
    static constexpr std::uintmax_t kMaxFileBytes = 10'485'760;
    static constexpr std::size_t kMaxListItems = 1000;

    ActivityLog(ListBox& list, const platform::Clock& clock, std::filesystem::path programFolder);

    void LogActivity(const std::string& message);

    // Also hands every line to `echo` (the command-line modes print them).
    void setEcho(std::function<void(const std::string&)> echo) { m_echo = std::move(echo); }

    // The secrets kept out of every line; also for texts a caller cuts before logging.
    SecretMask& secrets() { return m_secrets; }
    const SecretMask& secrets() const { return m_secrets; }

    std::filesystem::path filePath() const { return m_folder / "log.txt"; }
    // Where the file goes when it passes the limit, replacing the one before.
    std::filesystem::path oldFilePath() const { return m_folder / "log.old.txt"; }

private:
    void appendToFile(const std::string& entry) const;

    ListBox& m_list;
    const platform::Clock& m_clock;
    std::filesystem::path m_folder;
    std::function<void(const std::string&)> m_echo;
    SecretMask m_secrets;
};

} // namespace tv
