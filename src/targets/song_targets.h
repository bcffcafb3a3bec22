#pragma once

#include "net/web_fetch.h"
#include "shell/activity_log.h"
#include "shell/settings.h"
#include "shell/controls.h"
#include "shell/window_waits.h"
#include "platform/clock.h"
#include "targets/now_playing.h"
#include "targets/now_playing_files.h"
#include "targets/song_targets_dialog.h"
#include "targets/station_directory.h"
#include "targets/webhooks.h"

#include <functional>
#include <optional>
#include <string>

namespace tv {

// Where each new song goes besides the streaming servers: the station
// directory, the now-playing files and the custom HTTP targets. A song goes
// out once: a run that finds the song last sent sends nothing.
class SongTargets final {
public:
    // `menuItem` opens the song targets dialog.
    SongTargets(MenuItem& menuItem, Settings& settings, ActivityLog& log, WindowWaits& waits,
                const platform::Clock& clock, SongTargetsDialog& dialog, WebFetch& web);

    void publish(const NowPlaying& playing);
    // The song last published, found again with its album art: the
    // now-playing files are written anew with it, keeping the song's start.
    void addAlbumArt(const NowPlaying& playing);

    // The song targets dialog of the Configure menu.
    void mnuSongTargets_Click();
    // What the dialog's "Test" buttons send: the song playing now.
    std::function<std::optional<NowPlaying>()> currentSong;

    SongTargetSettings load() const;
    void save(const SongTargetSettings& settings);
    // Sends the current song to one target as `settings` describe it and
    // waits for the outcome, told as a sentence.
    std::string test(const SongTargetSettings& settings, SongTargetId target);

    StationDirectory directory;
    NowPlayingFiles files;
    Webhooks webhooks;

private:
    Settings& m_settings;
    WindowWaits& m_waits;
    const platform::Clock& m_clock;
    SongTargetsDialog& m_dialog;
    std::string m_lastSent; // folded for comparison
    NowPlaying m_lastPlaying;
};

} // namespace tv
