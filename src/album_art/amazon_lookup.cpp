#include "album_art/amazon_lookup.h"

#include "album_art/amazon_reply.h"
#include "net/server_address.h"
#include "net/url_encoding.h"
#include "shell/failure.h"
#include "shell/text.h"

#include <algorithm>

namespace tv {
namespace {

// A service of today answers alike for both shops' tables.
std::string rememberedKey(const std::string& shop, const std::string& artist, const std::string& title)
{
    return shop + '\n' + text::toUpper(artist) + '\n' + text::toUpper(title);
}

} // namespace

AmazonLookup::AmazonLookup(const AlbumArtUses& uses, HttpClient& http)
    : m_settings(uses.settings)
    , m_log(uses.log)
    , m_clock(uses.clock)
    , m_http(http)
    , m_itunes(uses)
    , m_musicBrainz(uses)
{
}

AlbumArtService* AmazonLookup::todaysService()
{
    const std::string provider = m_settings.GetSetting("AlbumArtProvider", "xml3");
    if (provider == "itunes")
        return &m_itunes;
    if (provider == "musicbrainz")
        return &m_musicBrainz;
    return nullptr;
}

std::string AmazonLookup::searchPath(bool forUK, const std::string& artist,
                                     const std::optional<std::string>& title) const
{
    const Settings& settings = m_settings;
    // The settings are the operator's, but no byte of them may add a parameter.
    const std::string tag = encodeQueryValue(settings.GetSetting("AmazonTag", kDefaultTag));
    const std::string token = encodeQueryValue(settings.GetSetting("AmazonToken", kDefaultToken));
    std::string path = forUK ? "onca/xml3?locale=uk&t=" : "onca/xml3?&t=";
    path += tag + "&dev-t=" + token + "&ArtistSearch=" + artist;
    if (title)
        path += "&TitleSearch=" + *title;
    return path + "&mode=music&type=lite&page=1&f=xml";
}

std::optional<std::string> AmazonLookup::ask(const std::string& host, std::int32_t port, const std::string& path)
{
    // The shop's service ends its reply with a last chunk and may keep the connection.
    m_http.prepare({.name = "Amazon", .namesHost = true, .endsAtLastChunkLine = true}, host, port, path);
    std::string reply = m_http.HttpGet();
    const HttpRequest& request = m_http.request();
    if (!reply.empty() && !request.TimedOut && request.LastError.empty())
        return reply;
    noteNoAnswer();
    return std::nullopt;
}

void AmazonLookup::noteNoAnswer()
{
    // A dead service would otherwise cost a time-out for every song of every table.
    if (!m_failedThisRun)
        m_log.LogActivity("The album-art service did not answer: no more album-art lookups in this update.");
    m_failedThisRun = true;
}

std::string AmazonLookup::GetAmazonInfo(const std::string& artist, const std::string& title, bool forUK,
                                        std::string& ClickLinkInfo, std::string& BiggerImageURL,
                                        std::string& BiggestImageURL)
{
    ClickLinkInfo.clear();
    BiggerImageURL.clear();
    BiggestImageURL.clear();
    if (artist.empty())
        return {};
    AlbumArtService* service = todaysService();
    const std::string shop =
        service == &m_itunes ? "itunes" : service == &m_musicBrainz ? "musicbrainz" : forUK ? "UK" : "US";
    const std::string key = rememberedKey(shop, artist, title);
    cAmazonInfo info;
    if (const auto known = m_remembered.find(key);
        known != m_remembered.end() && m_clock.monotonicMs() - known->second.atMs <= kRememberMs) {
        info = known->second.info;
    } else if (!m_failedThisRun) {
        bool answered = false;
        if (service) {
            m_log.LogActivity("ALBUM ART QUERY (" + shop + ") FOR: " + artist + " - \"" + title + "\"");
            const std::optional<cAmazonInfo> found = service->find(artist, title);
            answered = found.has_value();
            if (found)
                info = *found;
            else
                noteNoAnswer();
        } else {
            const std::optional<bool> asked = askXml3(artist, title, forUK, info);
            if (!asked)
                return {};
            answered = *asked;
        }
        info.ArtistTitle = artist + " - " + title;
        if (answered)
            remember(key, info);
    } else {
        return {};
    }
    ClickLinkInfo = info.ClickLinkInfo;
    BiggerImageURL = info.BiggerImageURL;
    BiggestImageURL = info.BiggestImageURL;
    AmazonLookups.push_back(info);
    return info.ImageURL;
}

std::optional<bool> AmazonLookup::askXml3(const std::string& artist, const std::string& title, bool forUK, cAmazonInfo& info)
{
    std::string& ClickLinkInfo = info.ClickLinkInfo;
    std::string& BiggerImageURL = info.BiggerImageURL;
    std::string& BiggestImageURL = info.BiggestImageURL;
    const std::string encodedArtist = UrlEncode(artist);
    const std::string encodedTitle = UrlEncode(title);
    m_log.LogActivity("AMAZON QUERY FOR: " + artist + " - \"" + title + "\"");
    HostAndPort shop;
    std::optional<std::string> reply;
    try {
        shop = parseHostAndPort(
            m_settings.GetSetting(forUK ? "AmazonUKHost" : "AmazonUSHost", forUK ? kDefaultUKHost : kDefaultUSHost),
            80);
        reply = ask(shop.host, shop.port, searchPath(forUK, encodedArtist, encodedTitle));
    } catch (const Failure& failure) {
        m_log.LogActivity("!!!AMAZON QUERY FAILED WITH ERROR " + std::to_string(failure.number()) +
                          failure.description());
        return std::nullopt;
    }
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
        if (result.empty() && !m_failedThisRun) {
            m_log.LogActivity("AMAZON QUERY FOR: " + artist + " - " + title + " returned nothing.");
            reply = ask(shop.host, shop.port, searchPath(forUK, encodedArtist, std::nullopt));
            answered = answered && reply.has_value();
            if (reply)
                result = ParseAmazonReply(*reply, ClickLinkInfo, BiggerImageURL, BiggestImageURL);
        }
        // A service that did not answer found nothing to call a success.
        if (answered)
            m_log.LogActivity("AMAZON QUERY SUCCESS FOR: " + artist + " - " + title);
    } catch (const std::exception&) {
        // Failures after the first request are silent: the lookup ends with what it has.
        answered = false;
    }
    return answered;
}

void AmazonLookup::remember(const std::string& key, const cAmazonInfo& info)
{
    const std::int64_t now = m_clock.monotonicMs();
    std::erase_if(m_remembered, [now](const auto& entry) { return now - entry.second.atMs > kRememberMs; });
    if (m_remembered.size() >= kMostRemembered) {
        const auto oldest = std::min_element(m_remembered.begin(), m_remembered.end(), [](const auto& a, const auto& b) {
            return a.second.atMs < b.second.atMs;
        });
        m_remembered.erase(oldest);
    }
    m_remembered[key] = {info, now};
}

} // namespace tv
