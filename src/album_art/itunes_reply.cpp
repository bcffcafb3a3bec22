#include "album_art/itunes_reply.h"

#include "album_art/song_match.h"
#include "net/json_reading.h"
#include "net/url_encoding.h"
#include "shell/charsets.h"

#include <array>

namespace tv {
namespace {

// The artwork URL with its size, such as "100x100bb.jpg", at another size;
// the URL as it is when it names no size.
std::string resized(const std::string& artwork, std::string_view size)
{
    const std::size_t at = artwork.rfind("100x100");
    if (at == std::string::npos)
        return artwork;
    std::string url = artwork;
    url.replace(at, 7, size);
    return url;
}

// The search asks for 5 results; a reply holding more is read no further than this.
constexpr std::size_t kMostResults = 50;

std::string safeUrl(std::string_view url)
{
    return isWebUrl(url) ? std::string(url) : std::string();
}

} // namespace

std::string itunesSearchPath(std::string_view artist, std::string_view title, std::string_view country)
{
    const std::string term = charsets::toUtf8(std::string(artist) + " " + std::string(title));
    std::string path = "search?term=" + encodeQueryValue(term) + "&entity=song&limit=5";
    if (!country.empty())
        path += "&country=" + encodeQueryValue(country);
    return path;
}

std::optional<cAmazonInfo> readItunesReply(std::string_view body, std::string_view artist, std::string_view title)
{
    static constexpr std::array<std::string_view, 6> kKeys{"results",       "artistName",        "trackName",
                                                           "artworkUrl100", "collectionViewUrl", "collectionName"};
    const Json reply = parseJson(body, kKeys, kMostResults);
    const Json* results = member(reply, "results");
    if (!results || !results->is_array())
        return std::nullopt;
    const Json* best = nullptr;
    int bestScore = 0;
    for (const Json& result : *results) {
        const int score = matchScore(artist, title, textOf(result, "artistName"), textOf(result, "trackName"));
        if (score > bestScore) {
            best = &result;
            bestScore = score;
        }
    }
    cAmazonInfo info;
    if (!best)
        return info;
    const std::string artwork = safeUrl(textOf(*best, "artworkUrl100"));
    if (!artwork.empty()) {
        info.ImageURL = artwork;
        info.BiggerImageURL = resized(artwork, "300x300");
        info.BiggestImageURL = resized(artwork, "600x600");
    }
    info.ClickLinkInfo = safeUrl(textOf(*best, "collectionViewUrl"));
    info.facts.album = textOf(*best, "collectionName");
    return info;
}

} // namespace tv
