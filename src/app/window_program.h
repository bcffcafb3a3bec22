#pragma once

#include "app/autostart.h"
#include "app/installation.h"
#include "app/main_window_view.h"
#include "app/qt_about_dialog.h"
#include "app/qt_input_settings_dialog.h"
#include "app/qt_play_history_window.h"
#include "app/qt_server_row_dialog.h"
#include "app/qt_song_targets_dialog.h"
#include "platform/qt/qt_desktop.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_platform.h"
#include "main_window/main_window.h"

#include <memory>

namespace tv::app {

// The tray program: the Qt platform with its dialogs and desktop, the
// product's own dialogs, the core window and its view, wired together.
class WindowProgram final {
public:
    explicit WindowProgram(const Installation& installation);
    ~WindowProgram();

    // Initialises the window and queues its load step for the event loop;
    // false, after saying so, on a system the program does not run on.
    bool start();
    // Ends the program as its quit command does, without asking: the dialogs open are closed first.
    void quitNow();

    MainWindow& core() { return *m_core; }
    MainWindowView& view() { return *m_view; }
    platform::qt::QtDesktop& desktop() { return m_desktop; }
    platform::qt::QtPlatform& platform() { return m_platform; }

private:
    void openLink(const std::string& url);
    // The "Start with the desktop session" tick of the Configure menu.
    void bindAutostart(MenuItem& item);

    std::filesystem::path m_programFolder;
    platform::qt::QtDialogs m_dialogs;
    QtServerRowDialog m_rowDialog;
    QtSongTargetsDialog m_songTargetsDialog;
    QtInputSettingsDialog m_inputDialog;
    QtAboutDialog m_aboutDialog{[this](const std::string& url) { openLink(url); }};
    platform::qt::QtDesktop m_desktop;
    platform::qt::QtPlatform m_platform;
    Autostart m_autostart;
    QtPlayHistoryWindow m_playHistoryWindow;
    // Made once the system is known to be supported; the view goes first.
    std::unique_ptr<MainWindow> m_core;
    std::unique_ptr<MainWindowView> m_view;
};

} // namespace tv::app
