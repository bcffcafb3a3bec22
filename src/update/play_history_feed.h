#pragma once

#include "history/play_recorder.h"
#include "input/playout_input.h"
#include "shell/listener_figures.h"
#include "streams/streaming_servers.h"
#include "update/update_run.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>

namespace tv {

// What the update cycle tells the play history. A line of the played log the
// cycle has not seen before begins a play, so the same song on a new line is
// a play of its own, even where auto mode sends nothing for it (its text is
// out already: no target gets it anew); the accepted lines the log gained
// before it since the last line seen (all of the log's before the first line
// the program sees) are plays too, found late, for which nothing was sent.
// A run that publishes a custom text (the no-activity text among them) ends
// the play playing, as a text is no play. Each target's outcome goes to the play of the run that sent it, and a
// target that took a play once keeps it taken when a later run sending the
// same line fails there. Listener counts go to the play playing when read.
// Server rows are counted from 1, as the targets "Server 1" to "Server 4".
class PlayHistoryFeed final {
public:
    PlayHistoryFeed(history::PlayRecorder& recorder, PlayoutInput& input, const StreamingServers& servers);

    // Before the run's servers: it publishes its song, or a custom text.
    void runPublishes(const RunPublished& run);
    // Auto mode sends nothing: the newest item's song is out already.
    void itemAlreadyOut(const Song& song);
    // A server's turn for run number `run` ended.
    void turnEnded(int serverIndex, ServerOutcome outcome, std::uint64_t run);
    // A target of the publishing stage of run number `run`, for its play.
    void stageOutcome(std::uint64_t run, const std::string& target, bool published, const std::string& detail);
    // What the album-art lookup knew of the play of run number `run`.
    void albumFacts(std::uint64_t run, const AlbumFacts& facts);
    void streamSet(int serverIndex, const StreamPanel& panel);
    void serviceSet(const ServiceFigures& figures);

private:
    struct Play {
        history::PlayRecorder::PlayId id;
        std::set<std::string> taken; // the targets that took it
        std::set<std::uint64_t> runs{}; // the runs that published it
    };

    // The song begins a play when its line is new; true while a play plays.
    bool followLog(const Song& song, const std::string& text);
    Play* ofRun(std::uint64_t run);
    void outcome(Play& play, const std::string& target, bool published, const std::string& detail);

    history::PlayRecorder& m_recorder;
    PlayoutInput& m_input;
    const StreamingServers& m_servers;
    std::optional<PlayIdentity> m_lastLine;
    // The latest plays, newest last: turns end after the next play began.
    std::deque<Play> m_plays;
    bool m_playing = false;
};

} // namespace tv
