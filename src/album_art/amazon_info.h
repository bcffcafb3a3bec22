#pragma once

#include <string>

namespace tv {

// What one lookup found for a song.
struct cAmazonInfo {
    std::string ImageURL;        // small picture
    std::string BiggerImageURL;  // medium picture
    std::string BiggestImageURL; // large picture
    std::string ClickLinkInfo;   // the album's page in the shop
    std::string ArtistTitle;     // artist, " - " and title, as looked up
    // What the service knew of the recording besides, for the play history,
    // in UTF-8 as the services give them; empty where it said nothing.
    std::string Album{};
    std::string Label{};
    std::string Isrc{};
    friend bool operator==(const cAmazonInfo&, const cAmazonInfo&) = default;
};

} // namespace tv
