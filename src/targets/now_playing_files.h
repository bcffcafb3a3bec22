#pragma once

#include "shell/settings.h"
#include "shell/activity_log.h"
#include "targets/now_playing.h"

#include <string>

namespace tv {

// nowplaying.txt (the published text) and nowplaying.json (artist, title,
// text, start, recent items, album art when known) in the folder of
// "NowPlayingFolder", for streaming software overlays and web sites; each
// replaced in one step, so a reader never sees half of one.
class NowPlayingFiles final {
public:
    explicit NowPlayingFiles(Settings& settings, ActivityLog& log);

    std::string folder() const;
    // Empty when both files were written, else why not (also logged).
    std::string write(const std::string& folder, const NowPlaying& playing);

private:
    Settings& m_settings;
    ActivityLog& m_log;
};

// The JSON file's text.
std::string nowPlayingJson(const NowPlaying& playing);

} // namespace tv
