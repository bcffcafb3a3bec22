#pragma once

#include "platform/clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace tv::history {

// When a play began: the local time Trackvane saw it and that time's offset from UTC.
struct PlayStart {
    platform::LocalDateTime local;
    int utcOffsetMinutes = 0; // east of UTC

    friend bool operator==(const PlayStart& a, const PlayStart& b)
    {
        const auto fields = [](const PlayStart& s) {
            const platform::LocalDateTime& t = s.local;
            return std::tuple{t.year, t.month, t.day, t.hour, t.minute, t.second, s.utcOffsetMinutes};
        };
        return fields(a) == fields(b);
    }
};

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
    // Given once, when the play is seen: every write of the play carries it, so writing again replaces.
    std::string id;
    PlayStart start;
    std::string artist;
    std::string title;
    std::string categories; // the category path as the log wrote it
    std::string published;  // the text that went out
    std::vector<TargetOutcome> outcomes;
    std::vector<StreamListeners> listeners;
    std::optional<int> serviceListeners;
    std::optional<std::int64_t> durationSeconds; // until the next play or text; none while it plays
    std::string album;
    std::string label;
    std::string isrc;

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
