#pragma once

#include "shell/song.h"

#include <string>

namespace tv {

// What one lookup found for a song.
struct cAmazonInfo {
    std::string ImageURL;        // small picture
    std::string BiggerImageURL;  // medium picture
    std::string BiggestImageURL; // large picture
    std::string ClickLinkInfo;   // the album's page in the shop
    std::string ArtistTitle;     // artist, " - " and title, as looked up
    // What the service knew of the recording besides, in UTF-8 as the services give them.
    AlbumFacts facts{};
    friend bool operator==(const cAmazonInfo&, const cAmazonInfo&) = default;
};

} // namespace tv
