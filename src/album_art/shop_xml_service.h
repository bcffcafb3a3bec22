#pragma once

#include "album_art/album_art_service.h"
#include "net/http_client.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tv {

// The shop's XML service ("xml3"), at the UK or the US shop's address: asks for
// the song, follows one redirect, and asks again with the artist alone when
// nothing matched.
class ShopXmlService final : public AlbumArtService {
public:
    static constexpr const char* kDefaultUKHost = "xml-eu.amazon.com";
    static constexpr const char* kDefaultUSHost = "xml.amazon.com";
    static constexpr const char* kDefaultToken = "4QKWT8NZR2MVBXDHL7CP";
    static constexpr const char* kDefaultTag = "ronantyh-62";

    ShopXmlService(Settings& settings, ActivityLog& log, HttpClient& http);

    // Each shop has its own answers.
    std::string memoryName(Shop shop) const override { return shop == Shop::UK ? "UK" : "US"; }
    SearchOutcome find(const std::string& artist, const std::string& title, Shop shop, cAmazonInfo& info) override;

private:
    // One request to the service; nullopt when it did not answer (refused,
    // failed or timed out).
    std::optional<std::string> ask(const std::string& host, std::int32_t port, const std::string& path);
    std::string searchPath(Shop shop, const std::string& artist, const std::optional<std::string>& title) const;

    Settings& m_settings;
    ActivityLog& m_log;
    HttpClient& m_http;
};

} // namespace tv
