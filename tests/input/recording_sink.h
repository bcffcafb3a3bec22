#pragma once

#include "input/song_source.h"

#include <string>
#include <vector>

namespace tv::test {

// Keeps what a source hands over, each as one line: "song ARTIST - TITLE [KEY]", "end" or "state on|off: DETAIL".
class RecordingSink final : public SongSink {
public:
    void deliver(IncomingSong song) override
    {
        events.push_back(
            "song " + song.artist + " - " + song.title + (song.playKey.empty() ? "" : " [" + song.playKey + "]"));
        songs.push_back(std::move(song));
    }
    void endPlay() override { events.push_back("end"); }
    void stateChanged(const SourceState& state) override
    {
        events.push_back(std::string("state ") + (state.connected ? "on" : "off") + ": " + state.detail);
    }

    std::vector<std::string> events;
    std::vector<IncomingSong> songs;
};

} // namespace tv::test
