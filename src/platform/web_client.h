#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tv::platform {

// One request to a web service of today (HTTPS and its redirects), beside the
// hand-written HTTP the streaming servers speak.
struct WebRequest {
    std::string method = "GET";
    std::string url; // http:// or https:// only
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // HTTP Basic authentication when the user is not empty.
    std::string user;
    std::string password;
    // A reply body longer than this ends the request with an error.
    std::size_t maxBodyBytes = 2 * 1024 * 1024;
    // A PEM file of one more certificate authority, trusted beside the system's.
    std::string extraCaFile;
};

struct WebReply {
    int status = 0; // the HTTP status; 0 when no reply came
    std::string body;
    std::string contentType;
    std::string retryAfter; // the Retry-After header as sent
    std::string finalUrl;   // where the last redirect led
    // Empty when a reply came, whatever its status; else why none did
    // (refused, certificate, redirect, too large), for the activity log.
    std::string error;
};

// Certificates are checked against the system's store (and the request's
// extra authority); redirects are followed, at most five, within the same
// scheme or from http up to https, any other redirect is an error. The caller
// owns the time limit: it cancels what takes too long.
class WebClient {
public:
    using Id = std::uint64_t;
    using Done = std::function<void(WebReply)>;

    virtual ~WebClient() = default;
    // `done` runs once, inside a later EventLoop::wait, unless cancelled first.
    virtual Id start(const WebRequest& request, Done done) = 0;
    // Nothing more of the request is sent or told; an unknown id is ignored.
    virtual void cancel(Id id) = 0;
};

} // namespace tv::platform
