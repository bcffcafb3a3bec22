#pragma once

#include "playlog/played_item.h"
#include "playlog/song_rules.h"
#include "platform/timer.h"
#include "shell/controls.h"
#include "shell/settings.h"
#include "shell/activity_log.h"
#include "shell/window_waits.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "shell/run_state.h"
#include "shell/program_folder.h"
#include "shell/song.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tv {

// Finds today's played log of the playout system, notices when it grows, and
// reads the item playing now and the recent items from it.
class PlayedLogReader final {
public:
    // Rejected lines at the end of the log that each get a 20 ms pause in one
    // call; after them the scan only runs pending events, so a long run of
    // rejected items costs seconds, not minutes.
    static constexpr int kPausedRejectedLines = 50;
    static constexpr int kRejectedLinePauseMs = 20;

    // `logPath` shows the played log's path; `cartwellPathItem` asks for the folder.
    PlayedLogReader(platform::Timer& tick, Label& logPath, MenuItem& cartwellPathItem, Settings& settings,
                    ActivityLog& log, WindowWaits& waits, const platform::Clock& clock, platform::Dialogs& dialogs,
                    RunState& run, const ProgramFolder& folder, const SongRules& rules);

    // Stores the folder, rebuilds PlayedLogPath, shows it and saves "CartwellPath".
    void setCartwellPath(const std::string& folder);
    const std::string& CartwellPath() const { return m_cartwellPath; }
    const std::string& PlayedLogPath() const { return m_playedLogPath; }
    // The day rule again: the reader moves to the new file after midnight.
    void rebuildPlayedLogPath();

    static bool FileExists(const std::filesystem::path& path);
    bool LogChanged();
    // "Artist - Title" of the newest accepted line; "" when the log holds no
    // played item, is missing or cannot be read, or a call is already
    // running. Fills `recentItems` (newest first) when given.
    std::string LatestInfo(std::vector<std::string>* recentItems);
    // The input's name in the songs it reads.
    static constexpr const char* kInputName = "played log";
    // The song of the newest accepted line the last LatestInfo call read: artist and title as published (each
    // shaped) and as the log spells them, its category names, the time its line gives on the log's day, and
    // the line's place as the play's identity. Nothing when the call gave no text.
    const std::optional<Song>& LatestSong() const { return m_latestSong; }
    // A LatestInfo call is going on (it lets events run while it skips rejected lines).
    bool busy() const { return m_inLatestInfo; }

    // The accepted items of `newest`'s log between the line at `afterOffset`
    // (the log's start when none) and `newest`'s line, both left out, oldest
    // first. Nothing when the log no longer holds `newest` where it stood.
    std::vector<Song> songsBefore(const Song& newest, std::optional<std::size_t> afterOffset) const;

    // Monotonic milliseconds of the last change of the log's length; empty
    // until one is seen (the zero date: any period has long passed).
    std::optional<std::int64_t> LogLastChanged() const { return m_logLastChanged; }
    void markLogChanged();

    void mnuCartwellPath_Click();

private:
    // The whole lines of the log's last `window` bytes and what it gained
    // since (all of it when shorter), without one final LF.
    struct LogTail {
        std::string bytes;
        std::size_t from = 0; // where the bytes stand in the log
    };
    // Nothing when the log cannot be read.
    std::optional<LogTail> readPlayedLog(std::uintmax_t window);
    // Into the activity log once, until the log reads again.
    void reportReadFailure(int number, const std::string& description);
    // The item and the line it was read from. `passedRejected` counts the
    // rejected lines at the end already waited on, by this call and earlier
    // ones over a shorter end of the same log.
    std::optional<std::pair<PlayedItem, std::string_view>> newestAcceptedItem(std::string_view log,
                                                                              int& passedRejected);
    // The lines the recent items are taken from; none when the count cannot be read.
    std::size_t recentLineCount() const;
    // At least `count` lines, counted from the end.
    static bool holdsLines(std::string_view log, std::size_t count);
    std::vector<std::string> recentItemsOf(std::string_view log) const;
    // The song of an accepted line that stands at `offset` of the log.
    Song songOf(const PlayedItem& item, std::string_view line, std::size_t offset) const;
    bool accepted(const PlayedItem& item) const;
    // Silent unless the diagnostic marker file is in the program folder.
    void showFailure(int number, const std::string& description) const;

    Label& m_logPath;
    Settings& m_settings;
    ActivityLog& m_log;
    WindowWaits& m_waits;
    const platform::Clock& m_clock;
    platform::Dialogs& m_dialogs;
    RunState& m_run;
    const ProgramFolder& m_folder;
    platform::Timer& m_tick;
    const SongRules& m_rules;
    std::string m_cartwellPath;
    std::string m_playedLogPath;
    std::string m_playedLogDay;
    std::int64_t m_lastLogSize = 0;
    std::optional<std::int64_t> m_logLastChanged;
    std::optional<Song> m_latestSong;
    bool m_inLatestInfo = false;
    bool m_readFailureReported = false;
};

} // namespace tv
