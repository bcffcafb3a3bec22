#include "input/stream_status.h"

#include "net/json_reading.h"
#include "shell/date_text.h"


namespace tv {
namespace {

bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::variant<IncomingSong, std::string> icecastSong(const Json& status, std::string_view mount)
{
    const auto stats = status.find("icestats");
    if (stats == status.end() || !stats->is_object())
        return std::string("no icestats in the status document");
    const auto sources = stats->find("source");
    if (sources == stats->end())
        return std::string("the server has no source on air");
    // One source is an object, several an array.
    const Json list = sources->is_array() ? *sources : Json::array({*sources});
    for (const Json& source : list) {
        if (!source.is_object() || !endsWith(textOrNumberOf(source, "listenurl"), mount))
            continue;
        const std::string artist = textOrNumberOf(source, "artist");
        IncomingSong song = artist.empty() ? splitSongText(textOrNumberOf(source, "title"))
                                           : IncomingSong{artist, textOrNumberOf(source, "title")};
        if (song.title.empty() && song.artist.empty())
            return "the mount " + std::string(mount) + " has no title";
        return song;
    }
    return "no mount " + std::string(mount) + " on the server";
}

std::variant<IncomingSong, std::string> shoutcastSong(const Json& status)
{
    IncomingSong song = splitSongText(textOrNumberOf(status, "songtitle"));
    if (song.title.empty() && song.artist.empty())
        return std::string("the stream has no song title");
    return song;
}

std::variant<IncomingSong, std::string> azuracastSong(const Json& status, int utcOffsetMinutes)
{
    const auto now = status.find("now_playing");
    if (now == status.end() || !now->is_object())
        return std::string("no now_playing in the status document");
    const auto song = now->find("song");
    if (song == now->end() || !song->is_object())
        return std::string("now_playing holds no song");
    IncomingSong found{textOrNumberOf(*song, "artist"), textOrNumberOf(*song, "title")};
    if (found.title.empty() && found.artist.empty())
        return std::string("the song has no title");
    found.album = textOrNumberOf(*song, "album");
    found.isrc = textOrNumberOf(*song, "isrc");
    if (const auto duration = now->find("duration"); duration != now->end() && duration->is_number() &&
                                                       duration->get<double>() > 0)
        found.lengthMs = static_cast<std::int64_t>(duration->get<double>() * 1000);
    if (const auto playedAt = now->find("played_at"); playedAt != now->end() && playedAt->is_number_integer())
        found.start = dateTimeOf(playedAt->get<std::int64_t>() + std::int64_t{utcOffsetMinutes} * 60);
    found.playKey = textOrNumberOf(*now, "sh_id");
    return found;
}

} // namespace

std::optional<StreamStatusKind> streamStatusKindNamed(std::string_view name)
{
    if (name == "icecast")
        return StreamStatusKind::Icecast;
    if (name == "shoutcast2")
        return StreamStatusKind::Shoutcast2;
    if (name == "azuracast")
        return StreamStatusKind::AzuraCast;
    return std::nullopt;
}

IncomingSong splitSongText(std::string_view text)
{
    const std::size_t dash = text.find(" - ");
    if (dash == std::string_view::npos)
        return {{}, std::string(text)};
    return {std::string(text.substr(0, dash)), std::string(text.substr(dash + 3))};
}

std::variant<IncomingSong, std::string> readStreamStatus(StreamStatusKind kind, std::string_view document,
                                                         std::string_view mount, int utcOffsetMinutes)
{
    const Json status = parseJson(document);
    if (status.is_discarded() || !status.is_object())
        return std::string("the status document is not JSON");
    try {
        switch (kind) {
        case StreamStatusKind::Icecast:
            return icecastSong(status, mount);
        case StreamStatusKind::Shoutcast2:
            return shoutcastSong(status);
        case StreamStatusKind::AzuraCast:
            return azuracastSong(status, utcOffsetMinutes);
        }
    } catch (const Json::exception& odd) {
        return std::string("the status document reads oddly: ") + odd.what();
    }
    return std::string("unknown status kind");
}

} // namespace tv
