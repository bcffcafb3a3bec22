#include "input/pushed_song.h"

#include "net/json_reading.h"
#include "shell/charsets.h"
#include "shell/text.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace tv {
namespace {

constexpr std::string_view kTitleSeparator = " - ";

// Every text field taken, the title required: what the song lacks or holds that no sink may take.
std::string checked(const IncomingSong& song)
{
    const std::pair<const char*, const std::string*> fields[] = {{"artist", &song.artist}, {"title", &song.title},
                                                                 {"album", &song.album},   {"category", &song.category},
                                                                 {"isrc", &song.isrc}};
    for (const auto& [name, value] : fields) {
        if (value->find('\0') != std::string::npos)
            return std::string(name) + " holds a NUL byte";
        if (!text::isValidUtf8(*value))
            return std::string(name) + " is not UTF-8";
    }
    if (text::trim(song.title).empty())
        return "no title";
    return {};
}

PushedSong taken(IncomingSong song)
{
    std::string refusal = checked(song);
    return {std::move(song), std::move(refusal)};
}

std::optional<std::int64_t> millisecondsOf(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 1e9)
        return std::nullopt;
    return static_cast<std::int64_t>(std::llround(seconds * 1000));
}

std::optional<std::int64_t> millisecondsOf(std::string_view seconds)
{
    seconds = text::trimmedView(seconds);
    double value = 0;
    const auto [end, error] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), value);
    if (error != std::errc() || end != seconds.data() + seconds.size())
        return std::nullopt;
    return millisecondsOf(value);
}

} // namespace

PushedSong songFromJson(std::string_view body)
{
    if (!text::isValidUtf8(body))
        return {{}, "the body is not UTF-8"};
    static constexpr std::string_view kKeys[] = {"artist", "title", "album", "duration", "category", "isrc"};
    const Json json = parseJson(body, kKeys, 0);
    if (!json.is_object())
        return {{}, "the body is not a JSON object"};
    IncomingSong song;
    song.artist = textOf(json, "artist");
    song.title = textOf(json, "title");
    song.album = textOf(json, "album");
    song.category = textOf(json, "category");
    song.isrc = textOf(json, "isrc");
    if (const Json* duration = member(json, "duration"); duration != nullptr && !duration->is_null()) {
        if (duration->is_number())
            song.lengthMs = millisecondsOf(duration->get<double>());
        else if (duration->is_string())
            song.lengthMs = millisecondsOf(duration->get_ref<const std::string&>());
        if (!song.lengthMs)
            return {{}, "duration is not a number of seconds"};
    }
    return taken(std::move(song));
}

PushedSong songFromFields(const std::vector<std::pair<std::string, std::string>>& fields)
{
    IncomingSong song;
    std::optional<std::string> duration;
    for (const auto& [name, value] : fields) {
        if (name == "artist")
            song.artist = value;
        else if (name == "title")
            song.title = value;
        else if (name == "album")
            song.album = value;
        else if (name == "category")
            song.category = value;
        else if (name == "isrc")
            song.isrc = value;
        else if (name == "duration")
            duration = value;
    }
    if (duration && !duration->empty()) {
        song.lengthMs = millisecondsOf(*duration);
        if (!song.lengthMs)
            return {{}, "duration is not a number of seconds"};
    }
    return taken(std::move(song));
}

PushedSong songFromStreamTitle(std::string_view song, std::string_view charset)
{
    std::string utf8;
    if (charset.empty()) {
        utf8 = charsets::toUtf8(song);
    } else if (text::equalsIgnoreCase(charset, "utf-8") || text::equalsIgnoreCase(charset, "utf8")) {
        utf8 = song;
    } else if (text::equalsIgnoreCase(charset, "iso-8859-1") || text::equalsIgnoreCase(charset, "latin1")
               || text::equalsIgnoreCase(charset, "windows-1252")) {
        utf8 = charsets::fromWindows1252(song);
    } else {
        return {{}, "charset " + std::string(charset) + " is not known"};
    }
    IncomingSong incoming;
    const std::size_t separator = utf8.find(kTitleSeparator);
    if (separator == std::string::npos) {
        incoming.title = utf8;
    } else {
        incoming.artist = utf8.substr(0, separator);
        incoming.title = utf8.substr(separator + kTitleSeparator.size());
    }
    return taken(std::move(incoming));
}

} // namespace tv
