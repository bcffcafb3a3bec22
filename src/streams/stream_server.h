#pragma once

#include "net/http_exchange.h"
#include "shell/window_signals.h"
#include "playlog/song_rules.h"
#include "shell/streams_tab_controls.h"
#include "shell/activity_log.h"
#include "platform/dialogs.h"
#include "shell/program_folder.h"
#include "shell/server_time_out.h"
#include "shell/listener_figures.h"
#include "shell/window_icon.h"
#include "platform/services.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tv {

enum class ServerOutcome { Succeeded, Failed, ConfigError };

// The kinds of streaming server a row can speak to.
enum class ServerKind { Shoutcast1, Shoutcast2, Icecast2 };

// What one row's settings say about how to reach its server.
struct ServerRow {
    ServerKind kind = ServerKind::Shoutcast1;
    std::string address;  // the row's box, "http://host:port"
    std::string password; // the row's password box
    std::string mount;    // Icecast 2
    std::string user;     // Icecast 2
    std::string sid;      // Shoutcast 2
    std::string charset;  // "log", "windows-1252" or "utf-8"
    friend bool operator==(const ServerRow&, const ServerRow&) = default;
};

// One row's streaming server: each song is one turn of two requests on a
// connection of the row's own (the song, then the server's figures), run side
// by side with the other rows' turns. A song that comes while a turn runs
// waits for it, and a newer one replaces it: a silent server keeps to its own
// time-outs and delays no other.
class StreamServer final {
public:
    // What every row uses of the window.
    struct Uses {
        platform::DeviceFactory& devices;
        StreamsTabControls& tab;
        ActivityLog& log;
        platform::Dialogs& dialogs;
        WindowIcon& icon;
        ListenerFigures& figures;
        const ProgramFolder& folder;
        // Read at the start of each request.
        const ServerTimeOut& timeOut;
        WindowSignals& signals;
        const SongRules& rules;
    };

    // `ended` hears each turn's outcome.
    StreamServer(const Uses& uses, int row, std::function<void(ServerOutcome)> ended);

    // Starts a turn with `songText` (or keeps it for when the running one
    // ends). ConfigError, with its message shown, for an address that is no
    // "http://host:port"; the turn does not start then.
    ServerOutcome publish(const ServerRow& row, const std::string& songText, std::uint64_t run);
    bool busy() const { return m_busy; }
    void cancel();
    // The song of the last turn, and why the server did not take it (empty
    // when it did): when `ended` hears a turn, still that turn's.
    std::uint64_t turnRun() const { return m_turn.run; }
    const std::string& turnFailure() const { return m_turn.notTaken; }

    // Set when a step of the turn failed; "error" in it fails the turn.
    std::string ErrorText;

private:
    struct Turn {
        ServerRow row;
        std::string songText;  // as published, for the log and the checks
        std::uint64_t run = 0; // the newest update run that sent it
        std::string host;
        std::int32_t port = 0;
        std::string sentTitle; // the title in the characters the server takes
        std::string firstReply;
        std::string failure; // the step that failed, in plain words
        std::string notTaken; // why the server did not take the song
    };

    void startTurn(Turn turn);
    void request(const std::string& path, const std::string& authorization,
                 std::function<void(const HttpExchange::Result&)> then);
    void afterUpdate(const HttpExchange::Result& result);
    void afterFigures(const HttpExchange::Result& result);
    void endTurn(ServerOutcome outcome);
    void recordFailure(const std::string& description);
    // Why the server did not take the song, in plain words: the failed step,
    // its refusal or silence, else `otherwise`.
    std::string failureReason(const HttpExchange::Result& result, const std::string& otherwise) const;
    std::string unansweredReason(const HttpExchange::Result& result) const;
    // "Upload Not Successful!" and the reason on a line of its own.
    void logNotTaken(const std::string& reason);
    void failTurn(const std::string& reason, StreamPanel panel);
    // The panel of a server that did not take the song, and the tray tip.
    void showDown(StreamPanel panel);
    ServerOutcome configError();

    StreamsTabControls& m_tab;
    ActivityLog& m_log;
    platform::Dialogs& m_dialogs;
    WindowIcon& m_icon;
    ListenerFigures& m_figures;
    const ProgramFolder& m_folder;
    const ServerTimeOut& m_timeOut;
    WindowSignals& m_signals;
    const SongRules& m_rules;
    const int m_index;
    std::function<void(ServerOutcome)> m_ended;
    HttpExchange m_exchange;
    bool m_busy = false;
    Turn m_turn;
    std::optional<Turn> m_waiting;
};

// The path and query of a row's song update and of its figures, by kind.
std::string songUpdatePath(const ServerRow& row, const std::string& encodedTitle);
std::string figuresPath(const ServerRow& row);

} // namespace tv
