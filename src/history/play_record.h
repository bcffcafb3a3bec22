#pragma once

#include "platform/clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace tv::history {

// When a play began: the instant, and the local time and its offset from UTC at that instant.
struct PlayStart {
    platform::LocalDateTime local;
    int utcOffsetMinutes = 0; // east of UTC
    std::int64_t utcMs = 0;   // since 1970-01-01 UTC

    friend bool operator==(const PlayStart& a, const PlayStart& b)
    {
        const auto fields = [](const PlayStart& s) {
            const platform::LocalDateTime& t = s.local;
            return std::tuple{t.year, t.month, t.day, t.hour, t.minute, t.second, s.utcOffsetMinutes, s.utcMs};
        };
        return fields(a) == fields(b);
    }
};

// The start of a play at the wall-clock moment `at`, and at a local time of a known offset from UTC.
PlayStart startAt(const platform::WallTime& at);
PlayStart startAt(const platform::LocalDateTime& local, int utcOffsetMinutes);

// The listeners one stream row counted while the play lasted.
struct StreamListeners {
    int row = 0;
    int first = 0;
    int highest = 0;
    friend bool operator==(const StreamListeners&, const StreamListeners&) = default;
};

// How publishing the play went at one target: a server row, the station service, the web pages.
struct TargetOutcome {
    std::string target;
    bool published = false;
    std::string detail;
    friend bool operator==(const TargetOutcome&, const TargetOutcome&) = default;
};

// One play as the history keeps it. Texts come in either log encoding; the stores and reports write UTF-8.
struct PlayRecord {
    // Given once, when the play is seen: every write of the play carries it, so writing again replaces. A play
    // of a log has the same id in every run that reads its line.
    std::string id;
    PlayStart start;
    std::string artist; // as the log spells it
    std::string title;
    std::string categories; // the category path as the log wrote it
    std::string published;  // the text that went out; empty for a play nothing was sent for
    std::vector<TargetOutcome> outcomes;
    std::vector<StreamListeners> listeners;
    std::optional<int> serviceListeners;
    std::optional<std::int64_t> durationSeconds; // until the next play or text; none while it plays
    std::string album;
    std::string label;
    std::string isrc;
    // The recording's length as the playout told it; none when it told none.
    std::optional<std::int64_t> lengthMs;
    // Where the play's line stands: its log (with the day it was kept for) and its first byte there.
    std::string log;
    std::optional<std::int64_t> lineOffset;
    // The run that recorded the play: only that run changes it afterwards; another run that sees the same
    // line adds nothing, but may end it (see durationSeconds).
    std::string writer;
    // Found in the log after its time (written while nothing watched it): kept only when its line lies after
    // the last play kept of its log.
    bool caughtUp = false;

    friend bool operator==(const PlayRecord&, const PlayRecord&) = default;
};

// The listeners a play reached: the highest count of each stream row, summed; none when no row was read.
std::optional<std::int64_t> listenersReached(const PlayRecord& play);

// The text in UTF-8 (either log encoding in, see charsets::toUtf8) and without NUL, which neither a database
// text nor a report line can carry.
std::string cleanText(const std::string& text);
// The play with every text clean.
PlayRecord inUtf8(PlayRecord play);

// "2026-12-12", "21:05:03" and "2026-12-12T21:05:03+01:00".
std::string dayText(const platform::LocalDateTime& t);
std::string timeText(const platform::LocalDateTime& t);
std::string isoText(const PlayStart& start);

} // namespace tv::history
