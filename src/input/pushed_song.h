#pragma once

#include "input/song_source.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tv {

// A song a playout pushed, or why it cannot be taken (for a 400 answer).
struct PushedSong {
    IncomingSong song;
    std::string refusal; // empty when the song is taken
};

// A JSON object with "artist", "title" and optionally "album", "duration" (seconds), "category" and "isrc", in UTF-8.
PushedSong songFromJson(std::string_view body);
// The same names as form fields or query parameters, in UTF-8.
PushedSong songFromFields(const std::vector<std::pair<std::string, std::string>>& fields);
// A streaming server's "song" ("Artist - Title", or a title alone) in `charset`: UTF-8 (the default; without a
// charset, a text that is not UTF-8 is taken as the Latin-1 old playouts send), ISO-8859-1 or Windows-1252.
PushedSong songFromStreamTitle(std::string_view song, std::string_view charset);

} // namespace tv
