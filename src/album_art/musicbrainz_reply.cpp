#include "album_art/musicbrainz_reply.h"

#include "album_art/song_match.h"
#include "net/json_reading.h"
#include "net/url_encoding.h"
#include "shell/charsets.h"

#include <algorithm>
#include <array>

namespace tv {
namespace {

// The search asks for 5 recordings; a reply holding more, or more credits or
// releases in one recording, is read no further than this.
constexpr std::size_t kMostResults = 50;
// A release lists its pictures, the front one among the first few; a reply
// holding more is read no further than this.
constexpr std::size_t kMostImages = 1000;

// A phrase of the search's query language: quotes and backslashes escaped.
std::string quotedPhrase(std::string_view text)
{
    std::string phrase = "\"";
    for (const char c : charsets::toUtf8(text)) {
        if (c == '"' || c == '\\')
            phrase += '\\';
        phrase += c;
    }
    return phrase + '"';
}

// The names of a recording's artist credit joined as the service shows them.
std::string creditedArtist(const Json& recording)
{
    const Json* credit = member(recording, "artist-credit");
    std::string artist;
    if (!credit || !credit->is_array())
        return artist;
    for (const Json& part : *credit) {
        artist += textOf(part, "name");
        artist += textOf(part, "joinphrase");
    }
    return artist;
}

} // namespace

std::string musicBrainzSearchPath(std::string_view artist, std::string_view title)
{
    const std::string query = "recording:" + quotedPhrase(title) + " AND artist:" + quotedPhrase(artist);
    return "ws/2/recording?query=" + encodeQueryValue(query) + "&fmt=json&limit=5";
}

bool isReleaseId(std::string_view id)
{
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
    });
}

std::string musicBrainzReleasePath(std::string_view release)
{
    return "ws/2/release/" + std::string(release) + "?inc=labels&fmt=json";
}

std::optional<std::vector<MatchedRelease>> readMatchingReleases(std::string_view body, std::string_view artist,
                                                                std::string_view title)
{
    static constexpr std::array<std::string_view, 8> kKeys{"recordings", "title", "artist-credit", "name",
                                                           "joinphrase", "releases", "id", "isrcs"};
    const Json reply = parseJson(body, kKeys, kMostResults);
    const Json* recordings = member(reply, "recordings");
    if (!recordings || !recordings->is_array())
        return std::nullopt;
    struct Match {
        int score;
        std::size_t order;
        const Json* recording;
    };
    std::vector<Match> matches;
    for (const Json& recording : *recordings) {
        const int score = matchScore(artist, title, creditedArtist(recording), textOf(recording, "title"));
        if (score > 0)
            matches.push_back({score, matches.size(), &recording});
    }
    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.score > b.score; });
    std::vector<MatchedRelease> releases;
    for (const Match& match : matches) {
        const Json* found = member(*match.recording, "releases");
        if (!found || !found->is_array())
            continue;
        const Json* isrcs = member(*match.recording, "isrcs");
        const std::string_view isrc = isrcs && isrcs->is_array() && !isrcs->empty() && isrcs->front().is_string()
                                          ? std::string_view(isrcs->front().get_ref<const std::string&>())
                                          : std::string_view();
        for (const Json& release : *found) {
            const std::string_view id = textOf(release, "id");
            const bool known = std::any_of(releases.begin(), releases.end(),
                                           [id](const MatchedRelease& seen) { return seen.id == id; });
            if (isReleaseId(id) && !known)
                releases.push_back({std::string(id), std::string(textOf(release, "title")), std::string(isrc)});
        }
    }
    return releases;
}

std::optional<std::string> readReleaseLabel(std::string_view body)
{
    static constexpr std::array<std::string_view, 3> kKeys{"label-info", "label", "name"};
    const Json reply = parseJson(body, kKeys, kMostResults);
    const Json* labels = member(reply, "label-info");
    if (!labels || !labels->is_array())
        return std::nullopt;
    for (const Json& info : *labels)
        if (const Json* label = member(info, "label"); label && !textOf(*label, "name").empty())
            return std::string(textOf(*label, "name"));
    return std::string();
}

std::optional<bool> readHasFrontCover(std::string_view body)
{
    static constexpr std::array<std::string_view, 2> kKeys{"images", "front"};
    const Json reply = parseJson(body, kKeys, kMostImages);
    const Json* images = member(reply, "images");
    if (!images || !images->is_array())
        return std::nullopt;
    return std::any_of(images->begin(), images->end(), [](const Json& image) {
        const Json* front = member(image, "front");
        return front && front->is_boolean() && front->get<bool>();
    });
}

} // namespace tv
