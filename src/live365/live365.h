#pragma once

#include "net/http_client.h"
#include "shell/menu_bar_controls.h"
#include "shell/settings.h"
#include "shell/activity_log.h"
#include "shell/listener_figures.h"
#include "shell/window_waits.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

#include <string>

namespace tv {

// The station service the station also broadcasts through: every run submits
// the song to it and reads its listener count back into Frame1's caption,
// with the highest count ever seen kept as the peak.
class Live365 final {
public:
    // The service's host when the "365Host" setting names none.
    static constexpr const char* kDefaultHost = "www.live365.com";

    // Installs the "&Live 365" menu's two commands.
    Live365(StationServiceMenu& menu, ListenerFigures& figures, Settings& settings, ActivityLog& log,
            WindowWaits& waits, const platform::Clock& clock, platform::Dialogs& dialogs, HttpClient& http);

    // True when the service took the song.
    bool Live365Update(const std::string& songText);
    void LoadLive365Credentials();
    void SaveLive365Credentials();

    void mnu365UserName_Click();
    void mnu365Password_Click();

    std::string Live365UserName;
    std::string Live365Password;

private:
    bool submitSong(const std::string& songText);
    void readListeners();
    // The reply of one request to the service.
    std::string ask(std::string path);

    ListenerFigures& m_figures;
    Settings& m_settings;
    ActivityLog& m_log;
    WindowWaits& m_waits;
    const platform::Clock& m_clock;
    platform::Dialogs& m_dialogs;
    HttpClient& m_http;
    bool m_inLive365Update = false;
};

} // namespace tv
