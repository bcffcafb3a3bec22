#include "album_art/itunes_service.h"

#include "album_art/itunes_reply.h"

namespace tv {

ItunesService::ItunesService(const AlbumArtUses& uses)
    : WebAlbumArtService(uses.log, "itunes")
    , m_settings(uses.settings)
    , m_log(uses.log)
    , m_requests(uses, "iTunes")
{
}

std::optional<cAmazonInfo> ItunesService::search(const std::string& artist, const std::string& title)
{
    const std::optional<std::string> base = m_requests.base("ITunesHost", kDefaultHost);
    if (!base)
        return std::nullopt;
    const std::string country = m_settings.GetSetting("ITunesCountry", "");
    const std::optional<platform::WebReply> reply = m_requests.get(*base + "/" + itunesSearchPath(artist, title, country));
    if (!reply)
        return std::nullopt;
    std::optional<cAmazonInfo> info = readItunesReply(reply->body, artist, title);
    if (!info)
        m_log.LogActivity("iTunes gave no search answer.");
    return info;
}

} // namespace tv
