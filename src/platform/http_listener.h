#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tv::platform {

// One request as it reached the program's own web server.
struct HttpRequest {
    std::string method; // as sent: "GET", "POST"...
    std::string path;   // percent-decoded, without the query
    // The query's names and values in order, percent-decoded ("+" is a blank), bytes kept as sent.
    std::vector<std::pair<std::string, std::string>> query;
    std::vector<std::pair<std::string, std::string>> headers; // names as sent
    std::string body;
    std::string peerAddress; // dotted for IPv4

    // The first value of a header, its name in any case; empty when it is absent.
    std::string_view header(std::string_view name) const;
    // The first value of a query name; empty when it is absent.
    std::string_view queryValue(std::string_view name) const;
    bool hasQuery(std::string_view name) const;
};

struct HttpAnswer {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// The program's one small web server. It answers every request through the one handler the core gives it, on the
// program's thread, and bounds what a client may cost: at most kMostConnections open connections (more are closed
// at once), a request line and headers of at most kMostHeadBytes (431), a body of at most kMostBodyBytes (413),
// and a request not complete within the time-out given to listen() is dropped.
class HttpListener {
public:
    using Handler = std::function<HttpAnswer(const HttpRequest&)>;

    static constexpr std::size_t kMostHeadBytes = 8 * 1024;
    static constexpr std::size_t kMostBodyBytes = 64 * 1024;
    static constexpr int kMostConnections = 64;

    virtual ~HttpListener() = default;
    virtual void setHandler(Handler handler) = 0;
    // Listens on an IP address (or "localhost") and port; port 0 takes a free one. Empty when it listens, else why
    // not (the address in use, not an address of this machine...) for the activity log.
    virtual std::string listen(const std::string& host, int port, int timeOutSeconds) = 0;
    // The port it listens on; 0 while it does not.
    virtual int port() const = 0;
};

inline std::string_view HttpRequest::header(std::string_view name) const
{
    const auto sameName = [name](const std::string& candidate) {
        if (candidate.size() != name.size())
            return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            if (lower(candidate[i]) != lower(name[i]))
                return false;
        }
        return true;
    };
    for (const auto& [key, value] : headers) {
        if (sameName(key))
            return value;
    }
    return {};
}

inline std::string_view HttpRequest::queryValue(std::string_view name) const
{
    for (const auto& [key, value] : query) {
        if (key == name)
            return value;
    }
    return {};
}

inline bool HttpRequest::hasQuery(std::string_view name) const
{
    for (const auto& entry : query) {
        if (entry.first == name)
            return true;
    }
    return false;
}

} // namespace tv::platform
