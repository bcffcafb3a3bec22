#pragma once

#include "shell/window_context.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tv {

// The one HTTP request at a time that element 0 of Winsock carries.
struct HttpRequest {
    std::string LastError;
    std::int32_t RemotePort = 0;
    std::string RemoteHost; // no scheme, no port
    std::string Reply;      // everything received since the request started
    std::string Path;       // request target without its leading "/"
};

// Runs blocking HTTP requests on Winsock element 0 and handles the events of
// both Winsock elements (element 1's arrivals and errors go to the FTP client).
class HttpClient final {
public:
    explicit HttpClient(WindowContext& window);

    HttpRequest& request() { return m_request; }

    // The reply as received when the connection ended or the wait expired.
    std::string HttpGet();
    // The request's LastError at the end: empty, the socket's error, or "TimeOut".
    std::string HttpSend();

    // Whole seconds every wait on a reply may last.
    std::int32_t serverTimeOut() const { return m_serverTimeOut; }
    void setServerTimeOut(std::int32_t seconds) { m_serverTimeOut = seconds; }

    // Filled by the FTP client: element 1's arrivals and errors.
    std::function<void(const std::string& reply)> HandleFtpReply;
    std::function<void(const std::string& description)> setControlConnError;

private:
    WindowContext& m_window;
    HttpRequest m_request;
    std::int32_t m_serverTimeOut = 30;
    bool m_inHttpGet = false;
    bool m_inHttpSend = false;
};

} // namespace tv
