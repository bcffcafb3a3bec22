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

// The shop whose table a lookup fills.
enum class Shop { UK, US };

// How one search of an album-art service went.
enum class SearchOutcome {
    Answered, // the values are the service's answer, empty when it knows no match
    NoAnswer, // refused, failed or timed out: the run asks no service anything more
    Failed,   // failed after the service answered: nothing is remembered, the run goes on
    NotAsked, // the service's address is wrong: nothing is recorded
};

// One album-art service: fills the shop's values for a song.
class AlbumArtService {
public:
    virtual ~AlbumArtService() = default;
    // The name the answers for that shop's table are remembered under.
    virtual std::string memoryName(Shop shop) const = 0;
    // The song's pictures and album page into `info`, which starts empty;
    // what went wrong is told in the activity log.
    virtual SearchOutcome find(const std::string& artist, const std::string& title, Shop shop, cAmazonInfo& info) = 0;
};

// A service of today: one answer serves both shops' tables.
class WebAlbumArtService : public AlbumArtService {
public:
    std::string memoryName(Shop) const final { return m_name; }
    SearchOutcome find(const std::string& artist, const std::string& title, Shop shop, cAmazonInfo& info) final;

protected:
    // `name` is the one "AlbumArtProvider" chooses the service by.
    WebAlbumArtService(ActivityLog& log, std::string name);
    // The song's pictures and album page, empty values when the service knows
    // no match; nullopt when it did not answer (told in the activity log).
    virtual std::optional<cAmazonInfo> search(const std::string& artist, const std::string& title) = 0;

private:
    ActivityLog& m_log;
    std::string m_name;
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
