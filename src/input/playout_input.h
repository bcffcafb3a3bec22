#pragma once

#include "platform/clock.h"
#include "shell/event.h"
#include "shell/song.h"
#include "shell/time_limit.h"
#include "shell/window_waits.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// Where the update cycle takes its songs from: the played log, or another playout system's own way of telling
// what is on air. The cycle knows no input by name.
class PlayoutInput {
public:
    virtual ~PlayoutInput() = default;

    // Starts watching, connecting or listening.
    virtual void start() = 0;
    // Looks where the input may have moved (the played log of a new day) and tells whether it has changed
    // since the last look.
    virtual bool changed() = 0;
    // "Artist - Title" of the newest song, shaped by the song rules; "" when the input holds none. Fills
    // `recentItems` (newest first) when given.
    virtual std::string latestInfo(std::vector<std::string>* recentItems) = 0;
    // The song the last latestInfo call gave the text of.
    virtual const std::optional<Song>& latestSong() const = 0;
    // A latestInfo call is going on (it may let events run).
    virtual bool busy() const = 0;
    // Monotonic milliseconds of the last change; empty until one is seen.
    virtual std::optional<std::int64_t> lastChanged() const = 0;
    virtual void markChanged() = 0;
    // The songs the input held between the one at `afterOffset` and `newest`, oldest first: plays the program
    // did not publish (it was not running, or each came before the one after it was looked at). An input that
    // keeps no places hands each such song once.
    virtual std::vector<Song> songsBefore(const Song& newest, std::optional<std::size_t> afterOffset) = 0;
    // For a single reading (--once, --dry-run): lets events run until the input holds a song or `limit`
    // passes. False when the input cannot read on its own: a push reaches only the running program.
    virtual bool awaitReading(WindowWaits& waits, const TimeLimit& limit) = 0;
    // Whether the streaming server row at `serverAddress` with `mount` is where the input reads its songs.
    virtual bool readsFrom(std::string_view serverAddress, std::string_view mount) const = 0;
    // What the Main tab shows of the input: where it reads, its state, when it last changed.
    virtual std::string caption(const platform::LocalDateTime& now) const = 0;

    // A song arrived: the scheduler looks at once rather than at its next check.
    Event<> arrived;
    // The input says nothing plays now.
    Event<> ended;
    // The input's state changed (connected, waiting and why): the caption reads differently.
    Event<> captionChanged;
};

} // namespace tv
