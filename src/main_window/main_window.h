#pragma once

#include "net/http_client.h"
#include "streams/shoutcast_servers.h"
#include "net/web_fetch.h"
#include "shell/window_signals.h"
#include "playlog/played_log_reader.h"
#include "playlog/song_rules.h"
#include "targets/song_targets.h"
#include "shell/internet_connection.h"
#include "shell/window_context.h"
#include "album_art/amazon_lookup.h"
#include "album_art/amazon_tab.h"
#include "album_art/amazon_tables.h"
#include "album_art/picture_pages.h"
#include "live365/live365.h"
#include "update/manual_updates.h"
#include "update/publishing_stage.h"
#include "update/update_run.h"
#include "update/update_scheduler.h"
#include "ftp/ftp_client.h"
#include "ftp/ftp_upload.h"
#include "web/local_pages.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tv {

// The main window: owns the shared context and every part, wires the
// controls' events to them, and runs the window's life: start, settings load,
// tray, tabs, and the orderly quit.
class MainWindow final {
public:
    MainWindow(platform::Services& services, std::filesystem::path programFolder);
    ~MainWindow();

    // Before the window is made: false, with the message, on a system too old.
    static bool versionSupported(platform::Services& services);

    // Window initialisation: the application title and the tray icon.
    void Initialise();
    // The load step: settings into the controls, the window shown, one update run.
    void Load();
    // The settings reads of the load step, then GetConfigInfo; no window, no run.
    void loadSettings();
    void GetConfigInfo();

    void ShowTabFrame(int index);
    void TabStrip1_Click(const std::string& key);

    // The close box hides the window to the tray, or minimises it where there
    // is no tray (true: the close is cancelled); any other reason lets it close.
    bool closeRequest(bool fromCloseBox, bool trayAvailable = true);
    // Tray icon messages: 514 left button up, 517 right button up.
    void trayMessage(int message);
    void TaskbarCreated();
    void mpop_Click(int index);

    void mnuExit_Click();
    void ShutdownConnections();
    // The session ends or the application is about to quit by another path.
    void sessionEnding();
    void Unload();

    void cmdShoutHelp_Click();
    void mnuAbout_Click();

    WindowContext& window() { return m_window; }
    SongRules& rules() { return m_rules; }
    PlayedLogReader& reader() { return m_reader; }
    HttpClient& http() { return m_http; }
    WindowSignals& signals() { return m_signals; }
    ShoutcastServers& servers() { return m_servers; }
    UpdateRunner& runner() { return m_runner; }
    UpdateScheduler& scheduler() { return m_scheduler; }
    ManualUpdates& manual() { return m_manual; }
    FtpClient& ftp() { return m_ftp; }
    FtpUpload& upload() { return m_upload; }
    LocalPages& pages() { return m_pages; }
    Live365& live365() { return m_live365; }
    SongTargets& targets() { return m_targets; }
    WebFetch& web() { return m_web; }
    AmazonLookup& lookup() { return m_lookup; }
    AmazonTables& tables() { return m_tables; }

    bool ShutdownDone = false;
    bool unloaded() const { return m_unloaded; }
    // The program ends its event loop when the window has unloaded.
    std::function<void()> onUnloaded;

private:
    void setDesignCaptions();
    void wireControls();
    void restore();
    void readLoadStepSettings();

    WindowContext m_window;
    clsInternetConnection m_connection;
    SongRules m_rules;
    PlayedLogReader m_reader;
    HttpClient m_http;
    WebFetch m_web;
    WindowSignals m_signals;
    ShoutcastServers m_servers;
    UpdateRunner m_runner;
    UpdateScheduler m_scheduler;
    ManualUpdates m_manual;
    FtpClient m_ftp;
    FtpUpload m_upload;
    LocalPages m_pages;
    Live365 m_live365;
    AmazonLookup m_lookup;
    PicturePages m_picturePages;
    AmazonTables m_tables;
    AmazonTab m_amazonTab;
    SongTargets m_targets;
    PublishingStage m_stage;
    bool m_unloaded = false;
};

} // namespace tv
