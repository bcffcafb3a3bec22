#include "album_art/itunes_service.h"

#include "album_art/itunes_reply.h"

namespace tv {

ItunesService::ItunesService(WindowContext& window, WebFetch& web) : m_window(window), m_requests(window, web, "iTunes")
{
}

std::optional<cAmazonInfo> ItunesService::find(const std::string& artist, const std::string& title)
{
    const std::optional<std::string> base = m_requests.base("ITunesHost", kDefaultHost);
    if (!base)
        return std::nullopt;
    const std::string country = m_window.settings.GetSetting("ITunesCountry", "");
    const std::optional<platform::WebReply> reply = m_requests.get(*base + "/" + itunesSearchPath(artist, title, country));
    if (!reply)
        return std::nullopt;
    std::optional<cAmazonInfo> info = readItunesReply(reply->body, artist, title);
    if (!info)
        m_window.LogActivity("iTunes gave no search answer.");
    return info;
}

} // namespace tv
