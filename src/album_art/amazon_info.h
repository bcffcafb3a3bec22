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
    friend bool operator==(const cAmazonInfo&, const cAmazonInfo&) = default;
};

} // namespace tv
