#include "album_art/album_art_providers.h"

#include <utility>

namespace tv {

AlbumArtProviders::AlbumArtProviders(const AlbumArtUses& uses, HttpClient& http)
    : m_shopXml(uses.settings, uses.log, http)
    , m_itunes(uses)
    , m_musicBrainz(uses)
{
}

AlbumArtService& AlbumArtProviders::named(std::string_view name)
{
    const std::pair<std::string_view, AlbumArtService*> providers[] = {
        {"xml3", &m_shopXml},
        {"itunes", &m_itunes},
        {"musicbrainz", &m_musicBrainz},
    };
    for (const auto& [known, service] : providers)
        if (name == known)
            return *service;
    return m_shopXml;
}

} // namespace tv
