#pragma once

#include "platform/services.h"
#include "platform/web_client.h"
#include "shell/server_time_out.h"
#include "shell/settings.h"
#include "shell/window_waits.h"
#include "platform/clock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tv {

// One of the program's three HTTP engines: requests to today's web services
// (iTunes, MusicBrainz and the Cover Art Archive, the station directory,
// webhooks) over the platform's HTTPS web client: each ends after
// ServerTimeOut at the latest, trusts the authority of "ExtraCaFile" beside
// the system's, and names Trackvane in its User-Agent.
class WebFetch final {
public:
    // Answers of the services are a few kilobytes; more is no answer.
    static constexpr std::size_t kMaxBodyBytes = 2 * 1024 * 1024;
    using Done = std::function<void(const platform::WebReply&)>;

    WebFetch(platform::DeviceFactory& devices, Settings& settings, WindowWaits& waits, const platform::Clock& clock,
             const ServerTimeOut& timeOut);

    // Starts `request`; `done` gets the reply, or the time-out as an error,
    // inside a later wait.
    void send(platform::WebRequest request, Done done);
    // The same, waiting for the reply while window events run.
    platform::WebReply fetch(platform::WebRequest request);

    bool busy() const { return !m_pending.empty(); }
    // Lets events run until every request has ended (or the program quits).
    void waitUntilIdle();

    static std::string userAgent();

private:
    struct Pending {
        platform::WebClient::Id id = 0;
        std::int64_t deadlineMs = 0;
        int timeOutSeconds = 0;
        Done done;
    };
    std::uint64_t start(platform::WebRequest request, Done done);
    void ended(std::uint64_t key, platform::WebReply reply);
    void endTimedOut();

    Settings& m_settings;
    WindowWaits& m_waits;
    const platform::Clock& m_clock;
    const ServerTimeOut& m_timeOut;
    std::unique_ptr<platform::WebClient> m_client;
    // One watch over every request's time-out, running only while one waits.
    std::unique_ptr<platform::Timer> m_watch;
    std::map<std::uint64_t, Pending> m_pending;
    std::uint64_t m_nextKey = 1;
};

// Whether `host` is a host name or address with an optional port and nothing
// more, as a service's host setting must be.
bool isServiceHost(std::string_view host);

// Empty when the reply came with a 2xx status, else why not ("HTTP 404", or
// the client's reason), for the activity log.
std::string failureOf(const platform::WebReply& reply);

} // namespace tv
