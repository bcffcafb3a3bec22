#pragma once

#include "album_art/album_art_service.h"
#include "album_art/itunes_service.h"
#include "album_art/musicbrainz_service.h"
#include "album_art/shop_xml_service.h"
#include "net/http_client.h"

#include <string_view>

namespace tv {

// The album-art services by the names the setting "AlbumArtProvider" takes.
class AlbumArtProviders final {
public:
    AlbumArtProviders(const AlbumArtUses& uses, HttpClient& http);
    AlbumArtProviders(const AlbumArtProviders&) = delete;
    AlbumArtProviders& operator=(const AlbumArtProviders&) = delete;

    // The service of that name; a name it does not know is the shop's XML
    // service, the default.
    AlbumArtService& named(std::string_view name);

private:
    ShopXmlService m_shopXml;
    ItunesService m_itunes;
    MusicBrainzService m_musicBrainz;
};

} // namespace tv
