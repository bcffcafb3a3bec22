#pragma once

#include "input/song_source.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

// How a now-playing file is read: its format ("text", "json" or "xml", case ignored) and where each of the song's
// fields stands in it.
//
// text: the first line, "Artist - Title" split at the first " - ", or a title alone.
// json: the members "artist", "title", "album", "label", "duration" (seconds), "category" and "isrc" of the top
//       object; `fields` puts any of them elsewhere with JSON pointers: "artist=/now/artist;title=/now/title".
// xml:  the root's child elements of those names, in any letter case; `fields` puts any of them elsewhere with
//       XPath: "artist=/NowPlaying/Song/Artist;title=/NowPlaying/Song/@title".
class NowPlayingLayout final {
public:
    // Throws tv::Failure saying what is wrong with the format or the fields.
    NowPlayingLayout(std::string_view format, std::string_view fields);
    ~NowPlayingLayout();
    NowPlayingLayout(NowPlayingLayout&&) noexcept;
    NowPlayingLayout& operator=(NowPlayingLayout&&) noexcept;

    // The song a file of these bytes names, or why it names none.
    struct Reading {
        std::optional<IncomingSong> song;
        std::string fault;
    };
    // UTF-8 where the bytes are valid UTF-8, else Windows-1252.
    Reading read(std::string_view bytes) const;

private:
    class Locations;
    std::unique_ptr<Locations> m_locations;
};

} // namespace tv
