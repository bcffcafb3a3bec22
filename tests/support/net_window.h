#pragma once

#include "fake_platform.h"
#include "log_recorder.h"
#include "main_window/window_parts.h"
#include "server_rows.h"
#include "temp_folder.h"

#include <functional>
#include <string>

namespace tv::test {

// The network part of the main window on the fake platform, with every
// activity-log message collected.
struct NetWindow {
    FakeSocket& httpSocket() { return dynamic_cast<FakeSocket&>(http.socket()); }
    std::int64_t nowMs() const { return platform.clock.monotonicMs(); }
    void setRow(int i, const std::string& address, const std::string& password)
    {
        setServerRow(window.ui, i, address, password);
    }
    ServerOutcome serve(int i, const std::string& song)
    {
        return serveSong(servers, i, song, [this](const std::function<bool()>& done) { platform.loop.runUntil(done); });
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
