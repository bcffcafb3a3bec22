#pragma once

#include "net/http_message.h"
#include "platform/services.h"
#include "shell/activity_log.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tv {

// One of the program's three HTTP engines, the streaming servers' own: one
// HTTP request at a time on a socket of its own, driven by the socket's
// events and a time-out timer. It never waits, so that several servers are
// served side by side on the one thread and a silent one delays no other.
class HttpExchange final {
public:
    struct Result {
        std::string reply;   // as received when the exchange ended
        std::string error;   // the socket's error description
        bool timedOut = false;
    };

    // A reply is cut here and counts as complete, so a server that never
    // stops sending cannot exhaust memory within the time-out.
    static constexpr std::size_t kMaxReplyBytes = 8 * 1024 * 1024;

    // `logName` opens each of its log lines, so that lines of exchanges
    // running side by side say whose they are; `serverName` is the server
    // as those lines call it.
    HttpExchange(platform::DeviceFactory& devices, ActivityLog& activityLog, std::string logName,
                 std::string serverName);
    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;

    // Connects, sends the request, and calls `done` once the reply is whole,
    // the server closed, the socket failed or `timeOutSeconds` passed.
    // Throws tv::Failure when the socket refuses the request (a bad port).
    void start(HttpRequest request, std::int32_t timeOutSeconds, std::function<void(const Result&)> done);
    bool busy() const { return static_cast<bool>(m_done); }
    // Ends a running exchange without telling its caller.
    void cancel();

private:
    void onConnected();
    void onDataArrival();
    void finish();
    void log(const std::string& line) { m_log.LogActivity(m_logName + line); }

    ActivityLog& m_log;
    std::string m_logName;
    std::string m_serverName;
    std::unique_ptr<platform::TcpSocket> m_socket;
    std::unique_ptr<platform::Timer> m_timeOut;
    HttpRequest m_request;
    Result m_result;
    std::function<void(const Result&)> m_done;
};

} // namespace tv
