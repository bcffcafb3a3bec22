#pragma once

#include "fake_network_probe.h"
#include "log_recorder.h"
#include "memory_store.h"
#include "main_window/window_parts.h"
#include "platform/qt/qt_clock.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_file_watcher.h"
#include "platform/qt/qt_tcp_socket.h"
#include "platform/qt/qt_timer.h"
#include "platform/qt/qt_web_client.h"
#include "recording_desktop.h"
#include "run_events.h"
#include "scripted_dialogs.h"
#include "scripted_window_dialogs.h"
#include "temp_folder.h"

#include <functional>
#include <string>

namespace tv::test {

// Real sockets, web clients and real time under the network part of the
// window; the settings, dialogs and desktop stay in memory.
class QtSockets final : public platform::DeviceFactory {
public:
    std::unique_ptr<platform::Timer> createTimer() override { return std::make_unique<platform::qt::QtTimer>(); }
    std::unique_ptr<platform::TcpSocket> createSocket() override
    {
        return std::make_unique<platform::qt::QtTcpSocket>();
    }
    std::unique_ptr<platform::FileWatcher> createFileWatcher() override
    {
        return std::make_unique<platform::qt::QtFileWatcher>();
    }
    std::unique_ptr<platform::WebClient> createWebClient() override
    {
        return std::make_unique<platform::qt::QtWebClient>();
    }
};

struct QtNetWindow {
    // A server row pointing at a loopback port, ticked.
    void setRow(int i, int port, const std::string& password)
    {
        window.ui.TxtServer.at(i).setText("http://127.0.0.1:" + std::to_string(port));
        window.ui.TxtPassword.at(i).setText(password);
        window.ui.chkServer.at(i).setTicked(true);
    }

    // Server i's turn with the song, run to its end.
    ServerOutcome serve(int i, const std::string& song)
    {
        const ServerOutcome started = servers.UpdateStreamingServer(i, song);
        if (started == ServerOutcome::ConfigError)
            return started;
        runEventsUntil(loop, [this] { return !servers.busy(); }, 60'000);
        return servers.lastOutcome(i).value_or(ServerOutcome::Failed);
    }

    TempFolder folder;
    platform::qt::QtEventLoop loop;
    platform::qt::QtClock clock;
    MemoryStore settings;
    MemoryStore secrets;
    ScriptedDialogs dialogs;
    RecordingDesktop desktop;
    FakeNetworkProbe probe;
    QtSockets devices;
    platform::Services services{loop, clock, settings, secrets, dialogs, desktop, probe, devices};
    ScriptedServerRowDialog rowDialog;
    ScriptedSongTargetsDialog songTargetsDialog;
    ScriptedAboutDialog aboutDialog;
    WindowParts parts{services, {rowDialog, songTargetsDialog, aboutDialog}, folder.path()};
    WindowContext& window = parts.window;
    StreamingServers& servers = parts.servers;
    LogRecorder logged{window.log};
};

} // namespace tv::test
