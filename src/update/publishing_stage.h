#pragma once

#include "album_art/amazon_lookup.h"
#include "album_art/amazon_tables.h"
#include "live365/live365.h"
#include "radio/dab_label.h"
#include "radio/rds_encoders.h"
#include "shell/event.h"
#include "shell/album_art_tab_controls.h"
#include "shell/web_tab_controls.h"
#include "shell/settings.h"
#include "shell/activity_log.h"
#include "platform/clock.h"
#include "targets/song_targets.h"
#include "web/local_pages.h"
#include "update/update_run.h"
#include "web/web_uploads.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tv {

// What an update run publishes once the streaming servers have the song: at
// once the song targets (directory, now-playing files, webhooks), which like
// the servers must never wait for album art or uploads; then, in its stage,
// the album-art tables, the FTP connection, the web pages, the album-art
// tables' upload, the connection closed again unless it is kept alive, and
// the station service; last, the now-playing files again when the table
// build found the song's album art. A stage ends at its next step when a
// newer run that publishes something else waits for it: that run's stage
// does the same again; an upload under way ends first, so no page is left
// half-written.
class PublishingStage final {
public:
    struct Parts {
        WebUploads& webServer;
        LocalPages& pages;
        AmazonLookup& lookup;
        AmazonTables& tables;
        Live365& live365;
        SongTargets& targets;
        DabLabel& dabLabel;
        RdsEncoders& rds;
        const UpdateRunner& runner;
    };

    PublishingStage(const WebTabControls& web, const AlbumArtTabControls& albumArt, Settings& settings, ActivityLog& log, const platform::Clock& clock,
                    Parts parts);

    // The run's text is what the servers were sent (a custom text only when one took it).
    void publishAtOnce(const RunPublished& run);
    void afterServers(const RunPublished& run);
    // How run number `run` went at a target (the web pages, the station
    // service), each when it is on: the target, whether it took the song, and
    // why not.
    Event<std::uint64_t, std::string, bool, std::string> outcome;
    // What the album-art lookup knew of the run's song besides its pictures;
    // told when it knew any.
    Event<std::uint64_t, AlbumFacts> albumFactsFound;

    // The run's song as the song targets get it: the run's text is what was
    // published. Nothing when the run read no song.
    std::optional<NowPlaying> nowPlaying(const RunPublished& run) const;

private:
    void buildAlbumArtTables(const std::vector<std::string>& recentItems);
    void openFtpConnection();
    void publishWebPages(const RunPublished& run);
    void uploadAlbumArtTables();
    void closeFtpConnection();
    void updateStationService(const RunPublished& run);
    void tellOutcome(const RunPublished& run, const std::string& target, bool published, const std::string& detail);
    void addAlbumArtToNowPlaying(const RunPublished& run);
    // The album-art lookup of the run's song, for its album facts.
    void lookUpTheSong(const RunPublished& run);

    const WebTabControls& m_web;
    const AlbumArtTabControls& m_albumArt;
    Settings& m_settings;
    ActivityLog& m_log;
    const platform::Clock& m_clock;
    Parts m_parts;
};

} // namespace tv
