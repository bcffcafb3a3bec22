#pragma once

#include "net/http_message.h"
#include "shell/window_context.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tv {

// Runs blocking HTTP requests on Winsock element 0 and handles the events of
// both Winsock elements (element 1's arrivals and errors go to the FTP client).
class HttpClient final {
public:
    // A reply is cut here and counts as complete, so a server that never
    // stops sending cannot exhaust memory within the time-out.
    static constexpr std::size_t kMaxReplyBytes = 8 * 1024 * 1024;

    explicit HttpClient(WindowContext& window);

    HttpRequest& request() { return m_request; }
    // The record made ready for a new request: everything of the last one cleared.
    void prepare(SocketPurpose purpose, std::string host, std::int32_t port, std::string path);

    // The reply as received when the connection ended or the wait expired.
    // Throws tv::Failure when the socket refuses the request (a bad port).
    std::string HttpGet();
    // The request's LastError at the end: empty, the socket's error, or "TimeOut".
    std::string HttpSend();

    // Whole seconds every wait on a reply may last.
    std::int32_t serverTimeOut() const { return m_serverTimeOut; }
    // A limit of ServerTimeOut from now.
    TimeLimit timeLimit() const;
    void setServerTimeOut(std::int32_t seconds) { m_serverTimeOut = seconds; }

    // Filled by the FTP client: element 1's arrivals, errors and close by the server.
    std::function<void(const std::string& reply)> HandleFtpReply;
    std::function<void(const std::string& description)> setControlConnError;
    std::function<void()> ftpControlClosed;

private:
    enum class Ending { Ended, TimedOut };

    void installEvents(int element);
    void onConnected(int element);
    void onDataArrival(int element);
    void onClosedByPeer(int element);
    void onError(int element, const std::string& description);

    // Connects element 0, waits until the reply is whole, the peer closed, the
    // socket failed, the time-out passed or the program quits; the socket is
    // closed afterwards.
    Ending exchange(bool waitForStart);
    void closeLeftover();

    platform::TcpSocket& socket(int element) { return *m_window.Winsock.at(static_cast<std::size_t>(element)); }

    WindowContext& m_window;
    HttpRequest m_request;
    std::int32_t m_serverTimeOut = 30;
    bool m_inHttpGet = false;
    bool m_inHttpSend = false;
    bool m_requestFailed = false; // element 0 reported an error during this request
};

} // namespace tv
