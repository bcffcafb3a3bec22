#pragma once

#include "net/shoutcast_servers.h"
#include "net/window_signals.h"
#include "playlog/played_log_reader.h"
#include "shell/internet_connection.h"
#include "shell/window_context.h"

#include <functional>
#include <string>
#include <vector>

namespace tv {

// The one routine that publishes: reads the newest item and the recent items,
// serves the active streaming servers, runs the publishing stage and sums the
// result up in the window icon and the tray tip.
class UpdateRunner final {
public:
    UpdateRunner(WindowContext& window, clsInternetConnection& connection, PlayedLogReader& reader,
                 ShoutcastServers& servers, WindowSignals& signals);

    // serverIndex -1 serves every active server, 0..3 that one alone. True when
    // the run reached the servers and none failed.
    bool UpdateRun(const std::string& customText, int serverIndex);
    bool InUpdateRun() const { return m_inUpdateRun; }

    // The publishing stage's two places in the run: the album-art tables
    // before any server is served, the rest after the servers.
    std::function<void(const std::vector<std::string>& recentItems)> beforeServers;
    std::function<void(const std::string& text, const std::vector<std::string>& recentItems)> afterServers;

private:
    WindowContext& m_window;
    clsInternetConnection& m_connection;
    PlayedLogReader& m_reader;
    ShoutcastServers& m_servers;
    WindowSignals& m_signals;
    bool m_inUpdateRun = false;
};

} // namespace tv
