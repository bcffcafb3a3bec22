#pragma once

#include "history/play_recorder.h"
#include "playlog/played_log_reader.h"
#include "shell/listener_figures.h"
#include "streams/streaming_servers.h"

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
// the play playing, as a text is no play. Each target's outcome goes to the play whose text it was sent, and a
// target that took a play once keeps it taken when a later run sending the
// same line fails there. Listener counts go to the play playing when read.
// Server rows are counted from 1, as the targets "Server 1" to "Server 4".
class PlayHistoryFeed final {
public:
    PlayHistoryFeed(history::PlayRecorder& recorder, const PlayedLogReader& reader, const StreamingServers& servers);

    // Before the servers of run number `run`: it publishes `text`, a custom
    // text taking the newest item's place when `custom`.
    void runPublishes(std::uint64_t run, const std::string& text, bool custom);
    // Auto mode sends nothing: the newest item's `text` is out already.
    void itemAlreadyOut(const std::string& text);
    void turnEnded(int serverIndex, ServerOutcome outcome);
    // A target of the publishing stage of run number `run`, for its play.
    void stageOutcome(std::uint64_t run, const std::string& target, bool published, const std::string& detail);
    // What the album-art lookup knew of the play of run number `run` (UTF-8).
    void albumFacts(std::uint64_t run, const std::string& album, const std::string& label, const std::string& isrc);
    void streamSet(int serverIndex, const StreamPanel& panel);
    void serviceSet(const ServiceFigures& figures);

private:
    struct Play {
        history::PlayRecorder::PlayId id;
        std::string text;
        std::set<std::string> taken; // the targets that took it
        std::set<std::uint64_t> runs{}; // the runs that published it
    };

    // The newest item begins a play when its line is new; true while a play plays.
    bool followLog(const std::string& text);
    Play* newestWithText(const std::string& text);
    Play* ofRun(std::uint64_t run);
    void outcome(Play& play, const std::string& target, bool published, const std::string& detail);

    history::PlayRecorder& m_recorder;
    const PlayedLogReader& m_reader;
    const StreamingServers& m_servers;
    std::optional<PlayedLogReader::LinePlace> m_lastLine;
    // The latest plays, newest last: turns end after the next play began.
    std::deque<Play> m_plays;
    bool m_playing = false;
};

} // namespace tv
