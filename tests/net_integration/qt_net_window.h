#pragma once

#include "fake_network_probe.h"
#include "log_recorder.h"
#include "memory_store.h"
#include "main_window/window_parts.h"
#include "platform/qt/qt_clock.h"
#include "platform/qt/qt_devices.h"
#include "platform/qt/qt_event_loop.h"
#include "recording_desktop.h"
#include "run_events.h"
#include "scripted_dialogs.h"
#include "scripted_window_dialogs.h"
#include "server_rows.h"
#include "temp_folder.h"

#include <functional>
#include <string>

namespace tv::test {

// Real sockets, web clients and real time under the network part of the
// window; the settings, dialogs and desktop stay in memory.
struct QtNetWindow {
    // A server row pointing at a loopback port, ticked.
    void setRow(int i, int port, const std::string& password)
    {
        setServerRow(window.ui, i, "http://127.0.0.1:" + std::to_string(port), password);
    }
    ServerOutcome serve(int i, const std::string& song)
    {
        return serveSong(servers, i, song,
                         [this](const std::function<bool()>& done) { runEventsUntil(loop, done, 60'000); });
    }

    TempFolder folder;
    platform::qt::QtEventLoop loop;
    platform::qt::QtClock clock;
    MemoryStore settings;
    MemoryStore secrets;
    ScriptedDialogs dialogs;
    RecordingDesktop desktop;
    FakeNetworkProbe probe;
    platform::qt::QtDevices devices;
    platform::Services services{loop, clock, settings, secrets, dialogs, desktop, probe, devices};
    ScriptedServerRowDialog rowDialog;
    ScriptedSongTargetsDialog songTargetsDialog;
    ScriptedAboutDialog aboutDialog;
    ScriptedInputSettingsDialog inputDialog;
    WindowParts parts{services, {rowDialog, songTargetsDialog, aboutDialog, inputDialog}, folder.path()};
    WindowContext& window = parts.window;
    StreamingServers& servers = parts.servers;
    LogRecorder logged{window.log};
};

} // namespace tv::test
