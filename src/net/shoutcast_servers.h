#pragma once

#include "net/http_client.h"
#include "net/url_encoding.h"
#include "net/window_signals.h"
#include "playlog/song_rules.h"
#include "shell/window_context.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace tv {

enum class ServerOutcome { Succeeded, Failed, ConfigError };

// The four streaming-server rows: their controls, the song update with its
// check on the status page, the time-out setting and which servers are active.
class ShoutcastServers final {
public:
    // Installs the rows' control events and masks the password boxes.
    ShoutcastServers(WindowContext& window, HttpClient& http, WindowSignals& windowSignals, const SongRules& rules);

    // One server's turn of an update run. A failing step is logged as
    // "Error-Server" + n, kept in ServerErrorText, and the turn goes on; the
    // check on the status page then reports the server as not updated.
    ServerOutcome UpdateShoutcastServer(int i, const std::string& songText);
    std::array<std::string, kServerCount> ServerErrorText;

    std::int32_t ServerTimeOut() const { return m_http.serverTimeOut(); }
    void setServerTimeOut(std::int32_t seconds);

    void LoadServerActivity();
    void SaveServerActivity();

    void mnuServerTimeOut_Click();
    void mnuServerBrowser_Click(int i);

private:
    void installRowEvents(int i);
    void chkServer_Click(int i);
    // Runs one step of a server's turn; a failure is recorded and false returned.
    bool serverStep(int i, const std::function<void()>& step);
    void recordFailure(int i, const std::string& description);
    ServerOutcome configError();

    WindowContext& m_window;
    HttpClient& m_http;
    WindowSignals& m_signals;
    const SongRules& m_rules;
};

} // namespace tv
