#include "history/play_record.h"

#include "shell/charsets.h"
#include "shell/date_text.h"

#include <cstdio>
#include <cstdlib>

namespace tv::history {
std::string cleanText(const std::string& text)
{
    std::string out = charsets::toUtf8(text);
    std::erase(out, '\0');
    return out;
}

PlayStart startAt(const platform::WallTime& at)
{
    const std::int64_t localMs = at.utcMs + at.utcOffsetMinutes * 60'000LL;
    return {dateTimeOf(localMs >= 0 ? localMs / 1000 : (localMs - 999) / 1000), at.utcOffsetMinutes, at.utcMs};
}

PlayStart startAt(const platform::LocalDateTime& local, int utcOffsetMinutes)
{
    return {local, utcOffsetMinutes, (secondsSinceEpoch(local) - utcOffsetMinutes * 60LL) * 1000};
}

std::optional<std::int64_t> listenersReached(const PlayRecord& play)
{
    if (play.listeners.empty())
        return std::nullopt;
    std::int64_t sum = 0;
    for (const StreamListeners& row : play.listeners)
        sum += row.highest;
    return sum;
}

PlayRecord inUtf8(PlayRecord play)
{
    for (std::string* text : {&play.id, &play.artist, &play.title, &play.categories, &play.published, &play.album,
                              &play.label, &play.isrc, &play.log, &play.writer})
        *text = cleanText(*text);
    for (TargetOutcome& outcome : play.outcomes) {
        outcome.target = cleanText(outcome.target);
        outcome.detail = cleanText(outcome.detail);
    }
    return play;
}

std::string dayText(const platform::LocalDateTime& t)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year % 10000, t.month % 100, t.day % 100);
    return text;
}

std::string timeText(const platform::LocalDateTime& t)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
    return text;
}

std::string isoText(const PlayStart& start)
{
    const int offset = std::abs(start.utcOffsetMinutes);
    char zone[8];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", start.utcOffsetMinutes < 0 ? '-' : '+', offset / 60 % 100,
                  offset % 60);
    return dayText(start.local) + "T" + timeText(start.local) + zone;
}

} // namespace tv::history
