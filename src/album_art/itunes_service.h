#pragma once

#include "album_art/album_art_service.h"

namespace tv {

// The iTunes store's public search.
class ItunesService final : public AlbumArtService {
public:
    static constexpr const char* kDefaultHost = "itunes.apple.com";

    ItunesService(WindowContext& window, WebFetch& web);
    std::optional<cAmazonInfo> find(const std::string& artist, const std::string& title) override;

private:
    WindowContext& m_window;
    ServiceRequests m_requests;
};

} // namespace tv
