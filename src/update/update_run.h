#pragma once

#include "streams/streaming_servers.h"
#include "platform/services.h"
#include "platform/timer.h"
#include "shell/window_signals.h"
#include "input/playout_input.h"
#include "shell/internet_connection.h"
#include "shell/activity_controls.h"
#include "shell/streams_tab_controls.h"
#include "shell/activity_log.h"
#include "shell/window_waits.h"
#include "shell/run_state.h"
#include "shell/listener_figures.h"
#include "shell/window_icon.h"
#include "shell/event.h"
#include "shell/song.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tv {

// What one run published, for the parts that follow it.
struct RunPublished {
    std::uint64_t run = 0; // the runs that went out, counted from 1
    std::string text;      // what the servers were sent
    std::vector<std::string> recentItems;
    // The newest item's song, also when a custom text takes its place (`custom`).
    std::optional<Song> song{};
    bool custom = false;
};

// The one routine that publishes: reads the newest item and the recent items,
// serves the active streaming servers, runs the publishing stage and sums the
// result up in the window icon and the tray tip. A new song never waits for
// the publishing stage of the run before: its run starts the servers' turns
// and the song targets at once, even while that stage waits for a server;
// the stage then ends at its next step, and the newest run's stage follows.
class UpdateRunner final {
public:
    UpdateRunner(platform::DeviceFactory& devices, platform::Timer& tick, const StreamsTabControls& streams, ActivityControls& activity,
                 ActivityLog& log, WindowWaits& waits, RunState& run, WindowIcon& icon, const ListenerFigures& figures, clsInternetConnection& connection,
                 PlayoutInput& input, StreamingServers& servers, WindowSignals& signals);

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
    // Lets events run until no publishing stage runs or waits (or the
    // program quits).
    void waitForStages();

    // What a run publishes, before any server's turn starts: the newest
    // item's song, or a custom text taking its place. Its recent items are
    // read, its turns not yet begun.
    Event<RunPublished> beforeServers;
    // Once every server's turn has started, what must not wait for anything
    // either (the song targets).
    Event<RunPublished> atOnce;
    // The publishing stage: nothing else stands between a new song and the
    // streaming servers. It runs from an event of its own, after the run
    // (which may have come from a timer whose next tick must not wait for
    // the stage), one at a time; a run that comes while one goes on has its
    // stage run after it.
    Event<RunPublished> afterServers;
    // A newer run that publishes something else waits for the stage going on,
    // which ends at its next step.
    bool newerRunWaits() const;
    // Each server's turn, as it ends, with the run whose song it sent.
    Event<int, ServerOutcome, std::uint64_t> afterTurn;

private:
    // A custom text replaces the item for the whole run when one of the
    // run's servers is active; with none, the item goes out.
    bool customTextTakesOver(const std::string& customText, int first, int last) const;
    // Starts the active servers' turns; false for an address to correct.
    bool serveServers(int first, int last, const std::string& text, std::uint64_t run);
    // A server's turn ended: once no active server is down, the window says
    // all is well.
    void turnEnded();
    // Whether row i is the stream the input reads (told once until it is no longer): it is sent nothing.
    bool feedsTheInput(int i);
    bool allActiveServersTookTheirSong() const;
    // Ends a run that stops early: flags cleared, the scheduler tick back on.
    void endEarly();
    void ensureTickRuns();
    void reportStepFailure(const std::exception& failure);
    // What the events' followers report a failure to.
    std::function<void(const std::exception&)> reporting();
    // The stages of the runs, the newest waiting one after the one going on, until none waits; then the
    // window is ready again and sums the runs up.
    void runStages();

    const StreamsTabControls& m_streams;
    ActivityControls& m_activity;
    ActivityLog& m_log;
    WindowWaits& m_waits;
    RunState& m_run;
    WindowIcon& m_icon;
    const ListenerFigures& m_figures;
    platform::Timer& m_tick;
    clsInternetConnection& m_connection;
    PlayoutInput& m_input;
    std::array<bool, kServerCount> m_feedbackTold{};
    StreamingServers& m_servers;
    WindowSignals& m_signals;
    std::unique_ptr<platform::Timer> m_stageStart;
    std::uint64_t m_runs = 0;
    std::optional<RunPublished> m_runningStage;
    std::optional<RunPublished> m_waitingStage;
};

} // namespace tv
