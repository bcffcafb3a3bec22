#include "album_art/musicbrainz_service.h"

#include "album_art/musicbrainz_reply.h"

namespace tv {

MusicBrainzService::MusicBrainzService(const AlbumArtUses& uses)
    : WebAlbumArtService(uses.log, "musicbrainz")
    , m_settings(uses.settings)
    , m_log(uses.log)
    , m_search(uses, "MusicBrainz", kRequestGapMs)
    , m_coverArt(uses, "The cover-art archive")
{
}

std::string MusicBrainzService::userAgent() const
{
    std::string contact;
    // A header ends at a line end: none may come from the setting.
    for (const char c : m_settings.GetSetting("MusicBrainzContact", ""))
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            contact += c;
    const std::string agent = WebFetch::userAgent();
    return contact.empty() ? agent : agent + " ( " + contact + " )";
}

std::optional<cAmazonInfo> MusicBrainzService::search(const std::string& artist, const std::string& title)
{
    const std::optional<std::string> base = m_search.base("MusicBrainzHost", kDefaultHost);
    const std::optional<std::string> coverArtBase = m_coverArt.base("CoverArtHost", kDefaultCoverArtHost);
    if (!base || !coverArtBase)
        return std::nullopt;
    const std::optional<platform::WebReply> reply =
        m_search.get(*base + "/" + musicBrainzSearchPath(artist, title), {{"User-Agent", userAgent()}, {"Accept", "application/json"}});
    if (!reply)
        return std::nullopt;
    const std::optional<std::vector<MatchedRelease>> releases = readMatchingReleases(reply->body, artist, title);
    if (!releases) {
        m_log.LogActivity("MusicBrainz gave no search answer.");
        return std::nullopt;
    }
    cAmazonInfo info;
    for (std::size_t i = 0; i < releases->size() && i < kMostReleasesAsked; ++i) {
        const MatchedRelease& release = (*releases)[i];
        const std::string pictures = *coverArtBase + "/release/" + release.id;
        // 404 is the archive's answer for a release without pictures.
        const std::optional<platform::WebReply> art = m_coverArt.get(pictures, {{"User-Agent", userAgent()}}, 404);
        if (!art)
            return std::nullopt;
        if (art->status == 404 || !readHasFrontCover(art->body).value_or(false))
            continue;
        info.ImageURL = pictures + "/front-250";
        info.BiggerImageURL = pictures + "/front-500";
        info.BiggestImageURL = pictures + "/front-1200";
        info.ClickLinkInfo = *base + "/release/" + release.id;
        info.facts.album = release.title;
        info.facts.isrc = release.isrc;
        info.facts.label = labelOf(*base, release.id);
        break;
    }
    return info;
}

// The search names no labels: the release's own page does. Without it the
// pictures still serve; the history only lacks the label.
std::string MusicBrainzService::labelOf(const std::string& base, const std::string& release)
{
    const std::optional<platform::WebReply> reply = m_search.get(
        base + "/" + musicBrainzReleasePath(release), {{"User-Agent", userAgent()}, {"Accept", "application/json"}});
    if (!reply)
        return {};
    const std::optional<std::string> label = readReleaseLabel(reply->body);
    if (!label)
        m_log.LogActivity("MusicBrainz gave no release answer.");
    return label.value_or("");
}

} // namespace tv
