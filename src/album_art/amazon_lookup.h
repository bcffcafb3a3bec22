#pragma once

#include "album_art/album_art_providers.h"
#include "album_art/amazon_info.h"
#include "net/http_client.h"
#include "shell/settings.h"
#include "shell/activity_log.h"
#include "platform/clock.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tv {

// Looks up one song's pictures and album link for the UK or the US shop's
// table at the album-art service chosen by "AlbumArtProvider": the shop's XML
// service (the default, "xml3"), or a service of today ("itunes" or
// "musicbrainz"), which serves both shops' tables alike. Answers are
// remembered for some hours, since every run asks for the same recent songs
// again; once the service fails to answer in a run, that run asks it nothing
// more.
class AmazonLookup final {
public:
    static constexpr std::int64_t kRememberMs = 4 * 60 * 60 * 1000;
    static constexpr std::size_t kMostRemembered = 2000;

    AmazonLookup(const AlbumArtUses& uses, HttpClient& http);

    // The small picture URL, or empty. Every out-value starts empty, so
    // nothing of an earlier song carries over into this one's.
    std::string GetAmazonInfo(const std::string& artist, const std::string& title, bool forUK,
                              std::string& ClickLinkInfo, std::string& BiggerImageURL, std::string& BiggestImageURL);
    // What the lookup knows of the song for the shop of the tables' last build; when it does not know it
    // yet, the service's answer when `ask` (an answer is remembered, so the table build's own lookup of the
    // song costs nothing more). Not one of the table build's lookups.
    std::optional<cAmazonInfo> infoOf(const Song& song, bool ask);
    // An update run's lookups begin: a service that failed before is asked again.
    void beginRun() { m_failedThisRun = false; }

    // The lookups of the latest table build, oldest first.
    std::vector<cAmazonInfo> AmazonLookups;

private:
    struct Remembered {
        cAmazonInfo info;
        std::int64_t atMs = 0;
    };

    // A remembered answer, else the service's (nothing when it was not asked).
    std::optional<cAmazonInfo> find(const std::string& artist, const std::string& title, bool forUK, bool ask);
    // Said once in the run.
    void noteNoAnswer();
    void remember(const std::string& key, const cAmazonInfo& info);

    Settings& m_settings;
    ActivityLog& m_log;
    const platform::Clock& m_clock;
    AlbumArtProviders m_providers;
    std::map<std::string, Remembered> m_remembered;
    bool m_failedThisRun = false;
};

} // namespace tv
