#pragma once

#include "shell/event.h"
#include "shell/song.h"
#include "platform/timer.h"
#include "input/playout_input.h"
#include "playlog/song_rules.h"
#include "shell/activity_controls.h"
#include "shell/menu_bar_controls.h"
#include "shell/streams_tab_controls.h"
#include "shell/settings.h"
#include "shell/activity_log.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "shell/run_state.h"
#include "update/update_run.h"

#include <cstdint>
#include <functional>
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

    UpdateScheduler(platform::DeviceFactory& devices, platform::Timer& tick, platform::Timer& interval,
                    StreamsTabControls& streams, ActivityControls& activity,
                    MenuBarControls& menus, Settings& settings, ActivityLog& log, const platform::Clock& clock,
                    platform::Dialogs& dialogs, RunState& run, PlayoutInput& input, UpdateRunner& runner,
                    SongRules& rules);

    // From now on a song the input tells of is looked at at once; a single reading (--once, --dry-run)
    // never calls it, so nothing it reads starts a run of its own.
    void watchInput() { m_watching = true; }

    void Timer2_Tick();
    void Timer1_Tick();
    void chkAuto_Click();
    void txtInt_Change();
    void txtInt_KeyUp();
    void mnuNoActivityText_Click();
    void mnunoActivityPeriod_Click();

    // Auto mode found the log changed, but its newest item's text is the one
    // published last, so no run goes out; the item's line may be new.
    Event<Song> itemAlreadyOut;

    bool AutoUpdate = false;
    std::int32_t NoActivityPeriod = 600; // seconds
    std::string NoActivityText;
    std::string LastAutoText;

private:
    // Also at once when the input tells of a song.
    void checkLog();
    void publishIfNewItem();
    bool noActivityPeriodPassed() const;
    void publishNoActivity();
    // The input said nothing plays now: the no-activity text goes out at once.
    void publishEnded();
    // The interval box's rules; `recheck` for the delayed second look at a value below 2.
    void checkInterval(bool recheck);
    void applyInterval(int seconds);

    StreamsTabControls& m_streams;
    ActivityControls& m_activity;
    Settings& m_settings;
    ActivityLog& m_log;
    const platform::Clock& m_clock;
    platform::Dialogs& m_dialogs;
    RunState& m_run;
    platform::Timer& m_tick;
    platform::Timer& m_interval;
    PlayoutInput& m_input;
    UpdateRunner& m_runner;
    SongRules& m_rules;
    std::unique_ptr<platform::Timer> m_intervalRecheck;
    std::unique_ptr<platform::Timer> m_arrival;
    bool m_watching = false;
    // A check looks at the log: one that starts inside it waits for the next.
    bool m_checking = false;
};

} // namespace tv
