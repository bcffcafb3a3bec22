#pragma once

#include "album_art/amazon_info.h"
#include "net/web_fetch.h"
#include "shell/settings.h"
#include "shell/activity_log.h"
#include "shell/window_waits.h"
#include "platform/clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tv {

// What the album-art services use of the window.
struct AlbumArtUses {
    Settings& settings;
    ActivityLog& log;
    WindowWaits& waits;
    const platform::Clock& clock;
    WebFetch& web;
};

// An album-art service of today: fills the same values as the shop's lookup.
class AlbumArtService {
public:
    virtual ~AlbumArtService() = default;
    // The song's pictures and album page, empty values when the service knows
    // no match; nullopt when it did not answer (told in the activity log).
    virtual std::optional<cAmazonInfo> find(const std::string& artist, const std::string& title) = 0;
};

// The GET requests to one web service: a pause it asks for with Retry-After is
// kept, and requests are spaced `minimumGapMs` apart where the service asks so.
class ServiceRequests final {
public:
    // A pause asked for longer than this is cut to it.
    static constexpr std::int64_t kLongestPauseMs = 60 * 60 * 1000;

    ServiceRequests(const AlbumArtUses& uses, std::string serviceName, std::int64_t minimumGapMs = 0);

    // "https://" and the host of setting `hostSetting`; nullopt (told) when
    // the setting holds more than a host and a port.
    std::optional<std::string> base(const char* hostSetting, const char* defaultHost);
    // The reply when the service answered with a success or with `alsoAnswer`
    // (such as 404 for "nothing here"); else nullopt, told in the activity log.
    std::optional<platform::WebReply> get(const std::string& url,
                                          std::vector<std::pair<std::string, std::string>> headers = {},
                                          int alsoAnswer = 0);

private:
    void keepGap();
    void notePause(const platform::WebReply& reply);

    Settings& m_settings;
    ActivityLog& m_log;
    WindowWaits& m_waits;
    const platform::Clock& m_clock;
    WebFetch& m_web;
    std::string m_name;
    std::int64_t m_minimumGapMs;
    std::optional<std::int64_t> m_lastRequestMs;
    std::optional<std::int64_t> m_pausedUntilMs;
};

} // namespace tv
