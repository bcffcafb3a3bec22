#pragma once

#include "playlog/song_rules.h"
#include "shell/window_context.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tv {

// Finds today's played log of the playout system, notices when it grows, and
// reads the item playing now and the recent items from it.
class PlayedLogReader final {
public:
    PlayedLogReader(WindowContext& window, const SongRules& rules);

    // Stores the folder, rebuilds PlayedLogPath, shows it and saves "CartwellPath".
    void setCartwellPath(const std::string& folder);
    const std::string& CartwellPath() const { return m_cartwellPath; }
    const std::string& PlayedLogPath() const { return m_playedLogPath; }
    // The day rule again: the reader moves to the new file after midnight.
    void rebuildPlayedLogPath();

    static bool FileExists(const std::filesystem::path& path);
    bool LogChanged();
    // "Artist - Title" of the newest accepted line, " - " when none, "" when
    // the log is missing or a call is already running. Fills `recentItems`
    // (newest first) when given.
    std::string LatestInfo(std::vector<std::string>* recentItems);

    // Monotonic milliseconds of the last change of the log's length; empty
    // until one is seen (the zero date: any period has long passed).
    std::optional<std::int64_t> LogLastChanged() const { return m_logLastChanged; }
    void markLogChanged();

    void mnuCartwellPath_Click();

private:
    WindowContext& m_window;
    const SongRules& m_rules;
    std::string m_cartwellPath;
    std::string m_playedLogPath;
    std::int64_t m_lastLogSize = 0;
    std::optional<std::int64_t> m_logLastChanged;
    bool m_inLatestInfo = false;
};

} // namespace tv
