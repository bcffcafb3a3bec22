#pragma once

#include "fake_network_probe.h"
#include "main_window/main_window.h"
#include "platform/qt/qt_platform.h"
#include "recording_desktop.h"
#include "scripted_dialogs.h"
#include "scripted_window_dialogs.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace tv::test {

// The program's logic on the real Qt platform (event loop, clock, timers,
// sockets, a settings file in `folder`), with the dialogs, the desktop and the
// network probe in memory: loopback servers are what the tests publish to,
// whatever routes the machine has.
class QtProgram final {
public:
    explicit QtProgram(const std::filesystem::path& folder);
    ~QtProgram();
    QtProgram(const QtProgram&) = delete;
    QtProgram& operator=(const QtProgram&) = delete;

    platform::Services& services() { return *m_services; }
    // The window, made on first use, with its program folder in `folder`/program.
    MainWindow& window();
    // The window's start: initialised, settings loaded, one update run.
    void start();

    // Runs the program's events until `done` holds or `ms` of real time passed.
    static bool runUntil(const std::function<bool()>& done, int ms);
    static void runFor(int ms);

    ScriptedDialogs dialogs;
    ScriptedServerRowDialog rowDialog;
    ScriptedSongTargetsDialog songTargetsDialog;
    ScriptedAboutDialog aboutDialog;
    ScriptedInputSettingsDialog inputDialog;
    RecordingDesktop desktop;
    FakeNetworkProbe probe;

private:
    std::filesystem::path m_folder;
    std::unique_ptr<platform::qt::QtPlatform> m_qt;
    std::unique_ptr<platform::Services> m_services;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace tv::test
