#pragma once

#include "platform/clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

// A song as another playout system tells it, in UTF-8, before the song rules shape it.
struct IncomingSong {
    std::string artist;
    std::string title;
    std::string album{};
    std::string label{};
    std::string isrc{};
    std::string category{}; // one category name, "/" and all
    std::optional<std::int64_t> lengthMs{};
    // The source's own start time, where it gives one.
    std::optional<platform::LocalDateTime> start{};
    // Which play it is, where the source names plays (Rivendell's log and line, AzuraCast's history id): the
    // same key is the same play. Empty: a song the same as the one playing is no new play, any other is.
    std::string playKey{};
};

// How a source stands, for the Main tab.
struct SourceState {
    bool connected = false;
    std::string detail; // where it is connected, or why it waits
    friend bool operator==(const SourceState&, const SourceState&) = default;
};

// Where a source hands what it reads.
class SongSink {
public:
    virtual ~SongSink() = default;
    // A song the source read; the sink decides whether it is a new play.
    virtual void deliver(IncomingSong song) = 0;
    // The source says nothing plays now (Rivendell's empty "now").
    virtual void endPlay() = 0;
    // The source's state changed; a fault goes to the activity log once, until the state changes again.
    virtual void stateChanged(const SourceState& state) = 0;
};

// One playout system's way of telling its now playing: a feed it connects to, a file it watches, pushes it
// listens for or a status it polls. It runs on the program's thread and never waits.
class SongSource {
public:
    virtual ~SongSource() = default;
    // Connects, watches, listens or starts polling; what it reads goes to `sink` from then on. A source that
    // can read at once (a file, a status to poll) delivers its first reading before it returns or on its first
    // event, so one reading (--once) is a start and a wait for the first delivery.
    virtual void start(SongSink& sink) = 0;
    // False for a source that only takes what is sent to the running program (a push): it has no reading of
    // its own to give.
    virtual bool readsOnItsOwn() const { return true; }
    // Whether a streaming server row at `serverAddress` ("http://host:port") with `mount` is where the source
    // reads its songs: a title is never fed back to where it came from.
    virtual bool readsFrom(std::string_view serverAddress, std::string_view mount) const
    {
        (void)serverAddress;
        (void)mount;
        return false;
    }
};

} // namespace tv
