#pragma once

#include "net/web_fetch.h"
#include "shell/settings.h"
#include "shell/activity_log.h"
#include "targets/now_playing.h"

#include <string>

namespace tv {

// The station's entry in the directory; the key is a secret, never logged.
struct DirectoryAccount {
    std::string stationId;
    std::string partnerId;
    std::string partnerKey;
    bool complete() const { return !stationId.empty() && !partnerId.empty() && !partnerKey.empty(); }
};

// The station directory's now-playing address, where each new song goes once
// when the account is complete.
class StationDirectory final {
public:
    static constexpr const char* kDefaultHost = "air.radiotime.com";

    StationDirectory(Settings& settings, ActivityLog& log, WebFetch& web);

    DirectoryAccount account() const;
    // Sends the song; the outcome goes to the activity log and to `told`.
    void send(const DirectoryAccount& account, const SongValues& song, Told told = {});

private:
    Settings& m_settings;
    ActivityLog& m_log;
    WebFetch& m_web;
};

// The request's address, key included: for the request alone.
std::string directoryPlayingUrl(const std::string& host, const DirectoryAccount& account, const SongValues& song);

} // namespace tv
