#pragma once

#include "platform/http_listener.h"
#include "shell/server_time_out.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tv {

struct HttpServerSettings {
    std::string listenAddress = "127.0.0.1:8745"; // "ListenAddress": host:port, IPv6 in brackets
    std::string token;                            // "InputToken": empty keeps the server on loopback
    int timeOutSeconds = ServerTimeOut::kDefaultSeconds;
};

// A loopback name or address: "localhost", 127.0.0.0/8 or ::1.
bool isLoopbackHost(std::string_view host);

// The program's own web server: the parts add their routes, and it listens on "ListenAddress" for all of them.
class HttpServer final {
public:
    using Route = std::function<platform::HttpAnswer(const platform::HttpRequest&)>;

    HttpServer(platform::HttpListener& listener, HttpServerSettings settings);

    // Answers every request to exactly `path`, whatever its method; any other path is 404.
    void route(std::string path, Route answer);
    // Listens at the first call; every call tells the outcome: empty while it listens, else why it does not.
    const std::string& open();
    // Where it listens, as "host:port".
    std::string address() const;
    const std::string& token() const { return m_settings.token; }

private:
    platform::HttpAnswer answer(const platform::HttpRequest& request) const;

    platform::HttpListener& m_listener;
    HttpServerSettings m_settings;
    std::map<std::string, Route, std::less<>> m_routes;
    std::string m_host;
    bool m_opened = false;
    std::string m_failure;
};

} // namespace tv
