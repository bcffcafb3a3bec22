#pragma once

#include "net/http_message.h"
#include "platform/services.h"
#include "shell/activity_log.h"
#include "shell/window_waits.h"
#include "shell/server_time_out.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tv {

// One of the program's three HTTP engines: one request at a time on a socket
// of its own, waited for while window events run, for the callers that wait on
// their answer (the station service and the shop's album-art service). The
// streaming servers' requests go side by side through HttpExchange, and the
// HTTPS services of today through WebFetch.
class HttpClient final {
public:
    // A reply is cut here and counts as complete, so a server that never
    // stops sending cannot exhaust memory within the time-out.
    static constexpr std::size_t kMaxReplyBytes = 8 * 1024 * 1024;

    HttpClient(platform::DeviceFactory& devices, ActivityLog& log, WindowWaits& waits, const ServerTimeOut& timeOut);

    HttpRequest& request() { return m_request; }
    // The record made ready for a new request: everything of the last one cleared.
    void prepare(HttpCaller caller, std::string host, std::int32_t port, std::string path);

    // The reply as received when the connection ended or the wait expired.
    // Throws tv::Failure when the socket refuses the request (a bad port).
    std::string HttpGet();
    // The request's LastError at the end: empty, the socket's error, or "TimeOut".
    std::string HttpSend();

    platform::TcpSocket& socket() { return *m_socket; }

private:
    enum class Ending { Ended, TimedOut };

    void onConnected();
    void onDataArrival();
    void onClosedByPeer();
    void onError(const std::string& description);

    // Connects the socket, waits until the reply is whole, the peer closed, the
    // socket failed, the time-out passed or the program quits; the socket is
    // closed afterwards.
    Ending exchange(bool waitForStart);
    void closeLeftover();

    ActivityLog& m_log;
    WindowWaits& m_waits;
    const ServerTimeOut& m_timeOut;
    std::unique_ptr<platform::TcpSocket> m_socket;
    HttpRequest m_request;
    bool m_inHttpGet = false;
    bool m_inHttpSend = false;
    bool m_requestFailed = false; // the connection reported an error during this request
};

} // namespace tv
