#pragma once

#include "input/song_source.h"

#include <vector>

namespace tv::test {

// A sink that keeps everything a song source told it, in order.
class RecordingSongSink final : public SongSink {
public:
    void deliver(IncomingSong song) override { songs.push_back(std::move(song)); }
    void endPlay() override { ++ends; }
    void stateChanged(const SourceState& state) override { states.push_back(state); }

    std::vector<IncomingSong> songs;
    std::vector<SourceState> states;
    int ends = 0;
};

} // namespace tv::test
