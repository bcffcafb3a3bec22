#include "history/stored_play.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>

namespace tv::history {
namespace {

using Json = nlohmann::json;


template <typename Number>
std::optional<Number> numberOf(const std::optional<std::string>& text)
{
    Number value{};
    if (!text || std::from_chars(text->data(), text->data() + text->size(), value).ec != std::errc())
        return std::nullopt;
    return value;
}

std::string compact(const Json& json)
{
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string outcomesText(const std::vector<TargetOutcome>& outcomes)
{
    Json list = Json::array();
    for (const TargetOutcome& outcome : outcomes)
        list.push_back(Json::array({outcome.target, outcome.published, outcome.detail}));
    return compact(list);
}

std::string listenersText(const std::vector<StreamListeners>& listeners)
{
    Json list = Json::array();
    for (const StreamListeners& row : listeners)
        list.push_back(Json::array({row.row, row.first, row.highest}));
    return compact(list);
}

// A list some other program spoilt reads as no list, rather than costing the play.
Json listOf(const std::optional<std::string>& text)
{
    Json json = Json::parse(text.value_or(""), nullptr, false);
    return json.is_array() ? json : Json::array();
}

std::vector<TargetOutcome> outcomesOf(const std::optional<std::string>& text)
{
    std::vector<TargetOutcome> outcomes;
    for (const Json& item : listOf(text))
        if (item.is_array() && item.size() == 3 && item[0].is_string() && item[1].is_boolean() &&
            item[2].is_string())
            outcomes.push_back({item[0].get<std::string>(), item[1].get<bool>(), item[2].get<std::string>()});
    return outcomes;
}

std::vector<StreamListeners> listenersOf(const std::optional<std::string>& text)
{
    std::vector<StreamListeners> listeners;
    for (const Json& item : listOf(text))
        if (item.is_array() && item.size() == 3 && item[0].is_number_integer() && item[1].is_number_integer() &&
            item[2].is_number_integer())
            listeners.push_back({item[0].get<int>(), item[1].get<int>(), item[2].get<int>()});
    return listeners;
}

std::optional<platform::LocalDateTime> startOf(const std::optional<std::string>& text)
{
    platform::LocalDateTime t;
    char rest = 0;
    if (!text || std::sscanf(text->c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour,
                             &t.minute, &t.second, &rest) != 6)
        return std::nullopt;
    const Day day{std::chrono::year{t.year}, std::chrono::month{static_cast<unsigned>(t.month)},
                  std::chrono::day{static_cast<unsigned>(t.day)}};
    if (!day.ok() || t.hour > 23 || t.minute > 59 || t.second > 60 || t.hour < 0 || t.minute < 0 || t.second < 0)
        return std::nullopt;
    return t;
}

} // namespace

StoredRow storedRow(const PlayRecord& play, const std::string& station)
{
    StoredRow row;
    row[kId] = play.id;
    row[kStation] = station;
    row[kStart] = dayText(play.start.local) + " " + timeText(play.start.local);
    row[kOffset] = std::to_string(play.start.utcOffsetMinutes);
    row[kArtist] = play.artist;
    row[kTitle] = play.title;
    row[kCategories] = play.categories;
    row[kPublished] = play.published;
    row[kOutcomes] = outcomesText(play.outcomes);
    row[kListeners] = listenersText(play.listeners);
    if (play.serviceListeners)
        row[kServiceListeners] = std::to_string(*play.serviceListeners);
    if (play.durationSeconds)
        row[kDuration] = std::to_string(*play.durationSeconds);
    row[kAlbum] = play.album;
    row[kLabel] = play.label;
    row[kIsrc] = play.isrc;
    row[kStartUtcMs] = std::to_string(play.start.utcMs);
    if (!play.log.empty())
        row[kLog] = play.log;
    if (play.lineOffset)
        row[kLineOffset] = std::to_string(*play.lineOffset);
    row[kWriter] = play.writer;
    if (play.lengthMs)
        row[kLengthMs] = std::to_string(*play.lengthMs);
    return row;
}

PlayRecord playOfRow(const StoredRow& row)
{
    const std::optional<platform::LocalDateTime> start = startOf(row[kStart]);
    if (!start || !row[kId])
        throw HistoryError("a kept play has no readable start: " + row[kId].value_or("(no id)"));
    PlayRecord play;
    play.id = *row[kId];
    play.start = startAt(*start, numberOf<int>(row[kOffset]).value_or(0));
    if (const std::optional<std::int64_t> instant = numberOf<std::int64_t>(row[kStartUtcMs]))
        play.start.utcMs = *instant;
    play.artist = row[kArtist].value_or("");
    play.title = row[kTitle].value_or("");
    play.categories = row[kCategories].value_or("");
    play.published = row[kPublished].value_or("");
    play.outcomes = outcomesOf(row[kOutcomes]);
    play.listeners = listenersOf(row[kListeners]);
    play.serviceListeners = numberOf<int>(row[kServiceListeners]);
    play.durationSeconds = numberOf<std::int64_t>(row[kDuration]);
    play.album = row[kAlbum].value_or("");
    play.label = row[kLabel].value_or("");
    play.isrc = row[kIsrc].value_or("");
    play.log = row[kLog].value_or("");
    play.lineOffset = numberOf<std::int64_t>(row[kLineOffset]);
    play.writer = row[kWriter].value_or("");
    play.lengthMs = numberOf<std::int64_t>(row[kLengthMs]);
    return play;
}

std::string dayText(Day day)
{
    return dayText(platform::LocalDateTime{static_cast<int>(day.year()), static_cast<int>(unsigned(day.month())),
                                           static_cast<int>(unsigned(day.day()))});
}

std::string dayAfterKey(Day day)
{
    return dayText(Day{std::chrono::sys_days{day} + std::chrono::days{1}});
}

} // namespace tv::history
