#pragma once

#include "fake_platform.h"
#include "log_recorder.h"
#include "main_window/window_parts.h"
#include "temp_folder.h"

#include <string>

namespace tv::test {

// The network part of the main window on the fake platform, with every
// activity-log message collected.
struct NetWindow {
    FakeSocket& httpSocket() { return dynamic_cast<FakeSocket&>(http.socket()); }
    std::int64_t nowMs() const { return platform.clock.monotonicMs(); }
    // Server row i with its address and password, ticked.
    void setRow(int i, const std::string& address, const std::string& password)
    {
        window.ui.TxtServer.at(i).setText(address);
        window.ui.TxtPassword.at(i).setText(password);
        window.ui.chkServer.at(i).setTicked(true);
    }
    // Server i's turn with the song, run to its end.
    ServerOutcome serve(int i, const std::string& song)
    {
        const ServerOutcome started = servers.UpdateStreamingServer(i, song);
        if (started == ServerOutcome::ConfigError)
            return started;
        platform.loop.runUntil([this] { return !servers.busy(); });
        return servers.lastOutcome(i).value_or(ServerOutcome::Failed);
    }

    TempFolder folder;
    FakePlatform platform;
    WindowParts parts{platform.services, platform.windowDialogs, folder.path()};
    WindowContext& window = parts.window;
    SongRules& rules = parts.rules;
    HttpClient& http = parts.http;
    StreamingServers& servers = parts.servers;
    LogRecorder logged{window.log};
};

} // namespace tv::test
