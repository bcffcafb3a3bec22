#pragma once

#include "album_art/album_art_service.h"

namespace tv {

// The iTunes store's public search.
class ItunesService final : public AlbumArtService {
public:
    static constexpr const char* kDefaultHost = "itunes.apple.com";

    explicit ItunesService(const AlbumArtUses& uses);
    std::optional<cAmazonInfo> find(const std::string& artist, const std::string& title) override;

private:
    Settings& m_settings;
    ActivityLog& m_log;
    ServiceRequests m_requests;
};

} // namespace tv
