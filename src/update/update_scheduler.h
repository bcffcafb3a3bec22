#pragma once

#include "platform/file_watcher.h"
#include "platform/timer.h"
#include "playlog/played_log_reader.h"
#include "playlog/song_rules.h"
#include "shell/window_context.h"
#include "update/update_run.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tv {

// Decides when an update is published: a change in the played log's folder
// and the 200 ms tick (auto mode, the no-activity text, reminders and
// countdown), and the interval timer.
class UpdateScheduler final {
public:
    // How long an interval below 2 may stand before it is corrected: time to
    // finish typing a two-digit number.
    static constexpr int kIntervalRecheckMs = 3000;

    UpdateScheduler(WindowContext& window, PlayedLogReader& reader, UpdateRunner& runner, SongRules& rules);

    void Timer2_Tick();
    void Timer1_Tick();
    void chkAuto_Click();
    void txtInt_Change();
    void txtInt_KeyUp();
    void mnuNoActivityText_Click();
    void mnunoActivityPeriod_Click();

    bool AutoUpdate = false;
    std::int32_t NoActivityPeriod = 600; // seconds
    std::string NoActivityText;
    std::string LastAutoText;

private:
    // Also at once when the log's folder tells of a change.
    void checkLog();
    void publishIfNewItem();
    bool noActivityPeriodPassed() const;
    void publishNoActivity();
    // The interval box's rules; `recheck` for the delayed second look at a value below 2.
    void checkInterval(bool recheck);
    void applyInterval(int seconds);

    WindowContext& m_window;
    PlayedLogReader& m_reader;
    UpdateRunner& m_runner;
    SongRules& m_rules;
    std::unique_ptr<platform::Timer> m_intervalRecheck;
    std::unique_ptr<platform::FileWatcher> m_logWatcher;
    std::string m_watchedFolder;
    // A check runs: one that starts inside it (its run lets events run) waits for the next.
    bool m_checking = false;
};

} // namespace tv
