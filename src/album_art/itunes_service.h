#pragma once

#include "album_art/album_art_service.h"

namespace tv {

// The iTunes store's public search.
class ItunesService final : public WebAlbumArtService {
public:
    static constexpr const char* kDefaultHost = "itunes.apple.com";

    explicit ItunesService(const AlbumArtUses& uses);

private:
    std::optional<cAmazonInfo> search(const std::string& artist, const std::string& title) override;

    Settings& m_settings;
    ActivityLog& m_log;
    ServiceRequests m_requests;
};

} // namespace tv
