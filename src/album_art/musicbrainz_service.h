#pragma once

#include "album_art/album_art_service.h"

namespace tv {

// MusicBrainz's recording search, with the pictures of the cover-art archive;
// the release taken for its front picture gives the album, the recording's
// ISRC and, asked once more, the label.
class MusicBrainzService final : public WebAlbumArtService {
public:
    static constexpr const char* kDefaultHost = "musicbrainz.org";
    static constexpr const char* kDefaultCoverArtHost = "coverartarchive.org";
    // The service's rule: never more than one request a second.
    static constexpr std::int64_t kRequestGapMs = 1000;
    // Releases asked about per song; a song on many compilations would
    // otherwise cost a request for each.
    static constexpr std::size_t kMostReleasesAsked = 5;

    explicit MusicBrainzService(const AlbumArtUses& uses);

    // "Trackvane/<version> ( <contact> )", the contact as the setting holds it.
    std::string userAgent() const;

private:
    std::optional<cAmazonInfo> search(const std::string& artist, const std::string& title) override;
    std::string labelOf(const std::string& base, const std::string& release);

    Settings& m_settings;
    ActivityLog& m_log;
    ServiceRequests m_search;
    ServiceRequests m_coverArt;
};

} // namespace tv
