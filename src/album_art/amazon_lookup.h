#pragma once

#include "album_art/amazon_info.h"
#include "album_art/itunes_service.h"
#include "album_art/musicbrainz_service.h"
#include "net/http_client.h"
#include "net/web_fetch.h"
#include "shell/settings.h"
#include "shell/activity_log.h"
#include "platform/clock.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tv {

// Asks the album-art service for one song's pictures and album link: the
// shop's XML service (the default, "xml3") in the UK or the US shop, following
// one redirect and retrying with the artist alone, or a service of today
// chosen by "AlbumArtProvider" ("itunes" or "musicbrainz"), which serves both
// shops' tables alike. Answers are remembered for some hours, since every run
// asks for the same recent songs again; once the service fails to answer in a
// run, that run asks it nothing more.
class AmazonLookup final {
public:
    static constexpr const char* kDefaultUKHost = "xml-eu.amazon.com";
    static constexpr const char* kDefaultUSHost = "xml.amazon.com";
    static constexpr const char* kDefaultToken = "4QKWT8NZR2MVBXDHL7CP";
    static constexpr const char* kDefaultTag = "ronantyh-62";
    static constexpr std::int64_t kRememberMs = 4 * 60 * 60 * 1000;
    static constexpr std::size_t kMostRemembered = 2000;

    AmazonLookup(const AlbumArtUses& uses, HttpClient& http);

    // The small picture URL, or empty. Every out-value starts empty, so
    // nothing of an earlier song carries over into this one's.
    std::string GetAmazonInfo(const std::string& artist, const std::string& title, bool forUK,
                              std::string& ClickLinkInfo, std::string& BiggerImageURL, std::string& BiggestImageURL);
    // An update run's lookups begin: a service that failed before is asked again.
    void beginRun() { m_failedThisRun = false; }

    // The lookups of the latest table build, oldest first.
    std::vector<cAmazonInfo> AmazonLookups;

private:
    struct Remembered {
        cAmazonInfo info;
        std::int64_t atMs = 0;
    };

    // The shop's XML service: whether it answered; nullopt when the shop's
    // address is wrong, and nothing is recorded.
    std::optional<bool> askXml3(const std::string& artist, const std::string& title, bool forUK, cAmazonInfo& info);
    // The service of today named by "AlbumArtProvider", or none for the shop's.
    AlbumArtService* todaysService();
    // One request to the service; nullopt, said once in the run, when it
    // did not answer (refused, failed or timed out).
    std::optional<std::string> ask(const std::string& host, std::int32_t port, const std::string& path);
    void noteNoAnswer();
    std::string searchPath(bool forUK, const std::string& artist, const std::optional<std::string>& title) const;
    void remember(const std::string& key, const cAmazonInfo& info);

    Settings& m_settings;
    ActivityLog& m_log;
    const platform::Clock& m_clock;
    HttpClient& m_http;
    ItunesService m_itunes;
    MusicBrainzService m_musicBrainz;
    std::map<std::string, Remembered> m_remembered;
    bool m_failedThisRun = false;
};

} // namespace tv
