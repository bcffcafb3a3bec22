#include "targets/now_playing_files.h"

#include "shell/failure.h"
#include "shell/files.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace tv {

std::string nowPlayingJson(const NowPlaying& playing)
{
    nlohmann::ordered_json json;
    json["artist"] = playing.song.artist;
    json["title"] = playing.song.title;
    json["text"] = playing.song.text;
    json["started"] = playing.started;
    json["recent"] = playing.recent;
    if (playing.albumArt) {
        json["albumArt"] = {{"small", playing.albumArt->small},
                            {"medium", playing.albumArt->medium},
                            {"large", playing.albumArt->large},
                            {"link", playing.albumArt->link}};
    }
    // Invalid UTF-8 cannot come in (the texts are made UTF-8 first); should it, it is replaced, never thrown on.
    return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

NowPlayingFiles::NowPlayingFiles(Settings& settings, ActivityLog& log) : m_settings(settings), m_log(log)
{
}

std::string NowPlayingFiles::folder() const
{
    return m_settings.GetSetting("NowPlayingFolder", "");
}

std::string NowPlayingFiles::write(const std::string& folder, const NowPlaying& playing)
{
    const std::filesystem::path path = folder;
    try {
        if (folder.empty())
            throw Failure(0, "no folder is set");
        saveFileAtomically(path / "nowplaying.txt", playing.song.text);
        saveFileAtomically(path / "nowplaying.json", nowPlayingJson(playing));
        return {};
    } catch (const Failure& failure) {
        const std::string why = failure.description();
        m_log.LogActivity("The now-playing files were not written: " + why);
        return why;
    }
}

} // namespace tv
