#include "album_art/album_art_service.h"

#include <algorithm>
#include <charconv>

namespace tv {
namespace {

// Retry-After in seconds; its date form is not read.
std::optional<std::int64_t> retryAfterSeconds(std::string_view text)
{
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || seconds < 0)
        return std::nullopt;
    return seconds;
}

} // namespace

WebAlbumArtService::WebAlbumArtService(ActivityLog& log, std::string name)
    : m_log(log)
    , m_name(std::move(name))
{
}

SearchOutcome WebAlbumArtService::find(const std::string& artist, const std::string& title, Shop, cAmazonInfo& info)
{
    m_log.LogActivity("ALBUM ART QUERY (" + m_name + ") FOR: " + artist + " - \"" + title + "\"");
    std::optional<cAmazonInfo> found = search(artist, title);
    if (!found)
        return SearchOutcome::NoAnswer;
    info = std::move(*found);
    return SearchOutcome::Answered;
}

ServiceRequests::ServiceRequests(const AlbumArtUses& uses, std::string serviceName, std::int64_t minimumGapMs)
    : m_settings(uses.settings)
    , m_log(uses.log)
    , m_waits(uses.waits)
    , m_clock(uses.clock)
    , m_web(uses.web)
    , m_name(std::move(serviceName))
    , m_minimumGapMs(minimumGapMs)
{
}

std::optional<std::string> ServiceRequests::base(const char* hostSetting, const char* defaultHost)
{
    const std::string host = m_settings.GetSetting(hostSetting, defaultHost);
    if (isServiceHost(host))
        return "https://" + host;
    m_log.LogActivity(std::string("The setting ") + hostSetting + " holds no host name: " + m_name + " is not asked.");
    return std::nullopt;
}

std::optional<platform::WebReply> ServiceRequests::get(const std::string& url,
                                                       std::vector<std::pair<std::string, std::string>> headers,
                                                       int alsoAnswer)
{
    const std::int64_t now = m_clock.monotonicMs();
    if (m_pausedUntilMs && now < *m_pausedUntilMs)
        return std::nullopt; // told when the pause was asked for
    keepGap();
    platform::WebRequest request;
    request.url = url;
    request.headers = std::move(headers);
    platform::WebReply reply = m_web.fetch(std::move(request));
    m_lastRequestMs = m_clock.monotonicMs();
    if (reply.error.empty() && reply.status == alsoAnswer)
        return reply;
    const std::string failure = failureOf(reply);
    if (failure.empty())
        return reply;
    m_log.LogActivity(m_name + " did not answer: " + failure);
    notePause(reply);
    return std::nullopt;
}

void ServiceRequests::keepGap()
{
    if (!m_lastRequestMs || m_minimumGapMs <= 0)
        return;
    const platform::Clock& clock = m_clock;
    // The wait lets window events run; quitting ends it at once.
    while (!m_waits.Quitting) {
        const std::int64_t left = *m_lastRequestMs + m_minimumGapMs - clock.monotonicMs();
        if (left <= 0)
            break;
        m_waits.pass(static_cast<int>(left));
    }
}

void ServiceRequests::notePause(const platform::WebReply& reply)
{
    if (reply.status != 429 && reply.status != 503)
        return;
    std::int64_t seconds = 60; // no readable Retry-After: a minute
    if (const std::optional<std::int64_t> asked = retryAfterSeconds(reply.retryAfter))
        seconds = std::clamp<std::int64_t>(*asked, 1, kLongestPauseMs / 1000);
    const std::int64_t pauseMs = std::min(seconds * 1000, kLongestPauseMs);
    m_pausedUntilMs = m_clock.monotonicMs() + pauseMs;
    m_log.LogActivity(m_name + " asks for a pause: not asked again for " + std::to_string(pauseMs / 1000) + " s.");
}

} // namespace tv
