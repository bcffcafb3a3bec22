#include "net/http_server.h"

#include "net/server_address.h"
#include "shell/failure.h"

namespace tv {

bool isLoopbackHost(std::string_view host)
{
    return host == "localhost" || host == "::1" || host.starts_with("127.");
}

HttpServer::HttpServer(platform::HttpListener& listener, HttpServerSettings settings)
    : m_listener(listener), m_settings(std::move(settings))
{
    m_listener.setHandler([this](const platform::HttpRequest& request) { return answer(request); });
}

void HttpServer::route(std::string path, Route answer)
{
    m_routes.insert_or_assign(std::move(path), std::move(answer));
}

const std::string& HttpServer::open()
{
    if (m_opened)
        return m_failure;
    m_opened = true;
    constexpr std::int32_t kDefaultPort = 8745;
    HostAndPort where;
    try {
        where = parseHostAndPort(m_settings.listenAddress, kDefaultPort);
    } catch (const Failure&) {
        m_failure = "not listening: \"ListenAddress\" " + m_settings.listenAddress + " is not host:port";
        return m_failure;
    }
    if (where.host.size() > 1 && where.host.front() == '[' && where.host.back() == ']')
        where.host = where.host.substr(1, where.host.size() - 2);
    if (m_settings.token.empty() && !isLoopbackHost(where.host)) {
        m_failure = "not listening on " + m_settings.listenAddress
                    + ": \"InputToken\" is empty, so only a loopback address (127.0.0.1, ::1) is served";
        return m_failure;
    }
    if (const std::string why = m_listener.listen(where.host, where.port, m_settings.timeOutSeconds); !why.empty()) {
        m_failure = "not listening on " + m_settings.listenAddress + ": " + why;
        return m_failure;
    }
    m_host = where.host;
    return m_failure;
}

std::string HttpServer::address() const
{
    const std::string host = m_host.find(':') == std::string::npos ? m_host : "[" + m_host + "]";
    return host + ":" + std::to_string(m_listener.port());
}

platform::HttpAnswer HttpServer::answer(const platform::HttpRequest& request) const
{
    const auto route = m_routes.find(request.path);
    if (route == m_routes.end())
        return {404, {{"Content-Type", "text/plain; charset=utf-8"}}, "no such page\n"};
    return route->second(request);
}

} // namespace tv
