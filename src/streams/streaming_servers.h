#pragma once

#include "streams/server_row_dialog.h"
#include "streams/stream_server.h"
#include "net/url_encoding.h"
#include "shell/window_signals.h"
#include "playlog/song_rules.h"
#include "shell/menu_bar_controls.h"
#include "shell/streams_tab_controls.h"
#include "shell/settings.h"
#include "shell/server_time_out.h"
#include "platform/dialogs.h"
#include "platform/desktop.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tv {

// The four streaming-server rows: their controls and settings, each row's
// server, the time-out setting and which servers are active.
class StreamingServers final {
public:
    // Installs the rows' control events and masks the password boxes.
    // `rows` is what each row's server uses, its controls on the streams tab
    // among them; the time-out box sets `timeOut`.
    StreamingServers(const StreamServer::Uses& rows, ServerMenu& menu, Settings& settings, tv::ServerTimeOut& timeOut,
                     platform::Desktop& desktop, ServerRowDialog& rowDialog);

    // Starts server i's turn with the song; its outcome comes to
    // `onTurnEnded` when it is known. A failing step is logged as
    // "Error-Server" + n and the turn goes on; the check on the server's
    // figures then reports it as not updated. ConfigError, at once, for an
    // address the operator must correct; Succeeded when the turn started.
    // `run` tells which update run sent it (0 for none).
    ServerOutcome UpdateStreamingServer(int i, const std::string& songText, std::uint64_t run = 0);
    std::function<void(int i, ServerOutcome outcome)> onTurnEnded;
    // A turn still runs on some server.
    bool busy() const;
    // The outcome of server i's last turn; nothing before its first.
    std::optional<ServerOutcome> lastOutcome(int i) const { return m_lastOutcome.at(static_cast<std::size_t>(i)); }
    const std::string& errorText(int i) const { return m_streams.at(static_cast<std::size_t>(i))->ErrorText; }
    // The update run whose song server i's last turn sent.
    std::uint64_t turnRun(int i) const { return m_streams.at(static_cast<std::size_t>(i))->turnRun(); }
    // Why server i did not take its last turn's song (empty when it did).
    const std::string& turnFailure(int i) const { return m_streams.at(static_cast<std::size_t>(i))->turnFailure(); }
    // Ends every turn at once (the program quits).
    void cancelAll();

    // The row's settings, as stored.
    ServerRow row(int i) const;

    std::int32_t timeOutSeconds() const { return m_timeOut.seconds(); }
    void setServerTimeOut(std::int32_t seconds);

    void LoadServerActivity();
    void SaveServerActivity();

    void mnuServerTimeOut_Click();
    void mnuServerBrowser_Click(int i);
    // The row's settings dialog: the server's kind and what that kind needs.
    void cmdServerSettings_Click(int i);

private:
    void installRowEvents(int i);
    void chkServer_Click(int i);

    StreamsTabControls& m_tab;
    ServerMenu& m_menu;
    ListenerFigures& m_figures;
    Settings& m_settings;
    tv::ServerTimeOut& m_timeOut;
    platform::Dialogs& m_dialogs;
    platform::Desktop& m_desktop;
    ServerRowDialog& m_rowDialog;
    std::array<std::unique_ptr<StreamServer>, kServerCount> m_streams;
    std::array<std::optional<ServerOutcome>, kServerCount> m_lastOutcome;
};

} // namespace tv
