#pragma once

#include "streams/shoutcast_servers.h"
#include "platform/timer.h"
#include "shell/window_signals.h"
#include "playlog/played_log_reader.h"
#include "shell/internet_connection.h"
#include "shell/window_controls.h"
#include "shell/activity_log.h"
#include "shell/window_waits.h"
#include "shell/run_state.h"
#include "shell/listener_figures.h"
#include "shell/window_icon.h"

#include <functional>
#include <string>
#include <vector>

namespace tv {

// The one routine that publishes: reads the newest item and the recent items,
// serves the active streaming servers, runs the publishing stage and sums the
// result up in the window icon and the tray tip.
class UpdateRunner final {
public:
    UpdateRunner(platform::Timer& tick, WindowControls& ui, ActivityLog& log, WindowWaits& waits, RunState& run,
                 WindowIcon& icon, const ListenerFigures& figures, clsInternetConnection& connection,
                 PlayedLogReader& reader, ShoutcastServers& servers, WindowSignals& signals);

    struct RunReport {
        // False when the call was turned away (off line, quitting, a run or
        // an upload already going) and did nothing at all.
        bool started = false;
        // The run went out to its servers: there was a song and no server
        // address to correct. Their outcomes come as each server answers.
        bool published = false;
    };

    // serverIndex -1 serves every active server, 0..3 that one alone. True when
    // the run went out to its servers (see RunReport).
    bool UpdateRun(const std::string& customText, int serverIndex);
    // The same run, telling also whether it started at all.
    RunReport runUpdate(const std::string& customText, int serverIndex);
    bool InUpdateRun() const { return m_run.InUpdateRun; }
    // Lets events run until no server turn runs any more (or the program
    // quits); true when no active server failed its last song.
    bool waitForServers();

    // What the run publishes, before any server's turn starts: the newest
    // item's text, or the custom text taking its place (`custom`).
    std::function<void(const std::string& text, bool custom)> beforeServers;
    // The publishing stage, once every server's turn has started: nothing
    // else stands between a new song and the streaming servers.
    std::function<void(const std::string& text, const std::vector<std::string>& recentItems)> afterServers;
    // Each server's turn, as it ends.
    std::function<void(int serverIndex, ServerOutcome outcome)> afterTurn;

private:
    // A custom text replaces the item for the whole run when one of the
    // run's servers is active; with none, the item goes out.
    bool customTextTakesOver(const std::string& customText, int first, int last) const;
    // Starts the active servers' turns; false for an address to correct.
    bool serveServers(int first, int last, const std::string& text);
    // A server's turn ended: once no active server is down, the window says
    // all is well.
    void turnEnded();
    bool allActiveServersTookTheirSong() const;
    // Ends a run that stops early: flags cleared, the scheduler tick back on.
    void endEarly();
    void ensureTickRuns();
    void reportStepFailure(const std::exception& failure);

    WindowControls& m_ui;
    ActivityLog& m_log;
    WindowWaits& m_waits;
    RunState& m_run;
    WindowIcon& m_icon;
    const ListenerFigures& m_figures;
    platform::Timer& m_tick;
    clsInternetConnection& m_connection;
    PlayedLogReader& m_reader;
    ShoutcastServers& m_servers;
    WindowSignals& m_signals;
};

} // namespace tv
