#pragma once

#include "platform/clock.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

// FNV-1a: the same bytes hash alike in every process and on every platform, so a play's identity does too.
inline std::uint64_t stableHash(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// Which play a song is: where its input kept it. The same line read again, by any run in any process, is the
// same play; a line the input gains is a play of its own, even when it repeats the song before it.
struct PlayIdentity {
    std::string source;          // the log the line stands in
    std::string day;             // the day the log was kept for, "2026-12-13"
    std::size_t offset = 0;      // the line's first byte there
    std::uint64_t bytesHash = 0; // of the line's bytes, the same in every process
    friend bool operator==(const PlayIdentity&, const PlayIdentity&) = default;
};

// What the album-art lookup knew of a recording besides its pictures, in UTF-8; empty where unknown.
struct AlbumFacts {
    std::string album;
    std::string label;
    std::string isrc;
    bool empty() const { return album.empty() && label.empty() && isrc.empty(); }
    friend bool operator==(const AlbumFacts&, const AlbumFacts&) = default;
};

// One song as the input read it. Made once where the input is read and carried by the run that publishes it
// to every target, the play history and the album-art lookup, so none of them has to find it again by its text.
struct Song {
    std::string artist; // as published: shaped by the song rules
    std::string title;
    std::string loggedArtist; // as the input spells them
    std::string loggedTitle;
    std::string categories; // category names joined by "/"
    AlbumFacts album{};     // filled once the album-art lookup knows them
    std::optional<std::int64_t> durationMs{};           // as the input tells it
    std::optional<platform::LocalDateTime> start{};     // the time the input gives for its start
    std::string input{};                                // which input read it
    PlayIdentity identity{};

    // "Artist - Title", as the servers are sent it.
    std::string text() const
    {
        std::string joined;
        joined.reserve(artist.size() + 3 + title.size());
        joined.append(artist).append(" - ").append(title);
        return joined;
    }
};

} // namespace tv
