#pragma once

#include "targets/song_template.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tv {

struct AlbumArtValues {
    std::string small;
    std::string medium;
    std::string large;
    std::string link;
};

// A new song as the song targets get it, every text in UTF-8.
struct NowPlaying {
    SongValues song;
    std::string started; // local time the run took it, "2026-12-13T03:45:10"
    std::vector<std::string> recent; // newest first
    std::optional<AlbumArtValues> albumArt;
};

// How a target's sending ended: empty when it took the song, else why not.
using Told = std::function<void(const std::string& failure)>;

} // namespace tv
