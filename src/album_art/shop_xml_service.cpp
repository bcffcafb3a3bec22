#include "album_art/shop_xml_service.h"

#include "album_art/amazon_reply.h"
#include "net/server_address.h"
#include "net/url_encoding.h"
#include "shell/failure.h"
#include "shell/text.h"

namespace tv {

ShopXmlService::ShopXmlService(Settings& settings, ActivityLog& log, HttpClient& http)
    : m_settings(settings)
    , m_log(log)
    , m_http(http)
{
}

std::string ShopXmlService::searchPath(Shop shop, const std::string& artist,
                                       const std::optional<std::string>& title) const
{
    const Settings& settings = m_settings;
    // The settings are the operator's, but no byte of them may add a parameter.
    const std::string tag = encodeQueryValue(settings.GetSetting("AmazonTag", kDefaultTag));
    const std::string token = encodeQueryValue(settings.GetSetting("AmazonToken", kDefaultToken));
    std::string path = shop == Shop::UK ? "onca/xml3?locale=uk&t=" : "onca/xml3?&t=";
    path += tag + "&dev-t=" + token + "&ArtistSearch=" + artist;
    if (title)
        path += "&TitleSearch=" + *title;
    return path + "&mode=music&type=lite&page=1&f=xml";
}

std::optional<std::string> ShopXmlService::ask(const std::string& host, std::int32_t port, const std::string& path)
{
    // The shop's service ends its reply with a last chunk and may keep the connection.
    m_http.prepare({.name = "Amazon", .namesHost = true, .endsAtLastChunkLine = true}, host, port, path);
    std::string reply = m_http.HttpGet();
    const HttpRequest& request = m_http.request();
    if (!reply.empty() && !request.TimedOut && request.LastError.empty())
        return reply;
    return std::nullopt;
}

SearchOutcome ShopXmlService::find(const std::string& artist, const std::string& title, Shop shop, cAmazonInfo& info)
{
    std::string& ClickLinkInfo = info.ClickLinkInfo;
    std::string& BiggerImageURL = info.BiggerImageURL;
    std::string& BiggestImageURL = info.BiggestImageURL;
    const bool forUK = shop == Shop::UK;
    const std::string encodedArtist = UrlEncode(artist);
    const std::string encodedTitle = UrlEncode(title);
    m_log.LogActivity("AMAZON QUERY FOR: " + artist + " - \"" + title + "\"");
    HostAndPort address;
    std::optional<std::string> reply;
    try {
        address = parseHostAndPort(
            m_settings.GetSetting(forUK ? "AmazonUKHost" : "AmazonUSHost", forUK ? kDefaultUKHost : kDefaultUSHost),
            80);
        reply = ask(address.host, address.port, searchPath(shop, encodedArtist, encodedTitle));
    } catch (const Failure& failure) {
        m_log.LogActivity("!!!AMAZON QUERY FAILED WITH ERROR " + std::to_string(failure.number()) +
                          failure.description());
        return SearchOutcome::NotAsked;
    }
    // Answered while every request so far had an answer.
    bool answered = reply.has_value();
    std::string& result = info.ImageURL;
    try {
        if (reply)
            result = ParseAmazonReply(*reply, ClickLinkInfo, BiggerImageURL, BiggestImageURL);
        if (reply && result.empty() && reply->find("\r\n") != std::string::npos &&
            text::containsIgnoreCase(*reply, "302 MovedTemporarily")) {
            m_log.LogActivity("Amazon is REDIRECTING us..its a pain, but we can deal with it...");
            const std::optional<std::string> location = locationHeader(*reply);
            const std::optional<RedirectTarget> target = location ? followableRedirect(*location) : std::nullopt;
            if (target) {
                reply = ask(target->host, target->port, target->path);
                answered = answered && reply.has_value();
                if (reply)
                    result = ParseAmazonReply(*reply, ClickLinkInfo, BiggerImageURL, BiggestImageURL);
            } else if (location) {
                m_log.LogActivity("Amazon's redirect goes to no plain http address: it is not followed.");
            }
        }
        if (result.empty() && answered) {
            m_log.LogActivity("AMAZON QUERY FOR: " + artist + " - " + title + " returned nothing.");
            reply = ask(address.host, address.port, searchPath(shop, encodedArtist, std::nullopt));
            answered = answered && reply.has_value();
            if (reply)
                result = ParseAmazonReply(*reply, ClickLinkInfo, BiggerImageURL, BiggestImageURL);
        }
        // A service that did not answer found nothing to call a success.
        if (answered)
            m_log.LogActivity("AMAZON QUERY SUCCESS FOR: " + artist + " - " + title);
    } catch (const std::exception&) {
        // Failures after the first request are silent: the lookup ends with what it has.
        return SearchOutcome::Failed;
    }
    return answered ? SearchOutcome::Answered : SearchOutcome::NoAnswer;
}

} // namespace tv
