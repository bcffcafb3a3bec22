#pragma once

#include "album_art/amazon_info.h"

#include <optional>
#include <string>
#include <string_view>

namespace tv {

// The search of the iTunes store: "search?term=...&entity=song&limit=5",
// artist and title in UTF-8, and the store's country when one is set.
std::string itunesSearchPath(std::string_view artist, std::string_view title, std::string_view country);

// The pictures and album page of the result that best matches the song: small
// the 100 px artwork, medium and large the same picture at 300 and 600 px,
// the link the album's page. Empty values when no result matches; nullopt
// when the reply is no search answer (invalid JSON, or another shape).
std::optional<cAmazonInfo> readItunesReply(std::string_view body, std::string_view artist, std::string_view title);

} // namespace tv
