#pragma once

#include "main_window/window_parts.h"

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
    MainWindow(platform::Services& services, WindowDialogs dialogs, std::filesystem::path programFolder);
    ~MainWindow();

    // Before the window is made: false, with the message, on a system too old.
    static bool versionSupported(platform::Services& services);

    // Window initialisation: the application title and the tray icon.
    void Initialise();
    // The load step: settings into the controls, the window shown, one update run.
    void Load();
    // The settings reads of the load step, then GetConfigInfo; no window, no run.
    void loadSettings();
    // The settings loaded, then the scheduler's ticks started; no window, no run.
    void loadAndSchedule();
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
    // The quit without its question (the session or a signal ends the program): connections closed, the plays
    // that wait written, the window unloaded. Nothing when it quits already.
    void quit();
    void ShutdownConnections();
    // The session ends or the application is about to quit by another path.
    void sessionEnding();
    void Unload();

    void cmdShoutHelp_Click();
    void mnuAbout_Click();

    WindowParts& parts() { return m_parts; }
    WindowContext& window() { return m_parts.window; }
    SongRules& rules() { return m_parts.rules; }
    PlayedLogReader& reader() { return m_parts.reader; }
    ChosenInput& input() { return m_parts.input; }
    HttpClient& http() { return m_parts.http; }
    WindowSignals& signals() { return m_parts.signals; }
    StreamingServers& servers() { return m_parts.servers; }
    UpdateRunner& runner() { return m_parts.runner; }
    UpdateScheduler& scheduler() { return m_parts.scheduler; }
    ManualUpdates& manual() { return m_parts.manual; }
    FtpSession& ftp() { return m_parts.ftp; }
    FtpUpload& upload() { return m_parts.upload; }
    LocalPages& pages() { return m_parts.pages; }
    Live365& live365() { return m_parts.live365; }
    SongTargets& targets() { return m_parts.targets; }
    WebFetch& web() { return m_parts.web; }
    AmazonLookup& lookup() { return m_parts.lookup; }
    AmazonTables& tables() { return m_parts.tables; }

    bool ShutdownDone = false;
    bool unloaded() const { return m_unloaded; }
    // The program ends its event loop when the window has unloaded.
    std::function<void()> onUnloaded;

private:
    void setDesignCaptions();
    void wireControls();
    void restore();
    void readLoadStepSettings();

    WindowParts m_parts;
    AboutDialog& m_about;
    bool m_unloaded = false;
};

} // namespace tv
