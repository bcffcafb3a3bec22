#include "net/web_fetch.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tv {
namespace {

constexpr int kWatchMs = 250;

} // namespace

WebFetch::WebFetch(platform::DeviceFactory& devices, Settings& settings, WindowWaits& waits,
                   const platform::Clock& clock, const ServerTimeOut& timeOut)
    : m_settings(settings)
    , m_waits(waits)
    , m_clock(clock)
    , m_timeOut(timeOut)
    , m_client(devices.createWebClient())
    , m_watch(devices.createTimer())
{
    m_watch->setInterval(kWatchMs);
    m_watch->setTickHandler([this] { endTimedOut(); });
}

std::string WebFetch::userAgent()
{
    return std::string("Trackvane/") + TRACKVANE_VERSION;
}

void WebFetch::send(platform::WebRequest request, Done done)
{
    start(std::move(request), std::move(done));
}

std::uint64_t WebFetch::start(platform::WebRequest request, Done done)
{
    request.maxBodyBytes = std::min(request.maxBodyBytes, kMaxBodyBytes);
    request.extraCaFile = m_settings.GetSetting("ExtraCaFile", "");
    const bool named = std::any_of(request.headers.begin(), request.headers.end(),
                                   [](const auto& header) { return header.first == "User-Agent"; });
    if (!named)
        request.headers.emplace_back("User-Agent", userAgent());

    const std::uint64_t key = m_nextKey++;
    const int seconds = std::max(1, m_timeOut.seconds());
    m_pending[key] = {0, m_clock.monotonicMs() + seconds * 1000LL, seconds, std::move(done)};
    const platform::WebClient::Id id =
        m_client->start(request, [this, key](platform::WebReply reply) { ended(key, std::move(reply)); });
    // The client never answers inside start, so the request is still waiting here.
    if (const auto pending = m_pending.find(key); pending != m_pending.end())
        pending->second.id = id;
    if (!m_watch->enabled())
        m_watch->setEnabled(true);
    return key;
}

platform::WebReply WebFetch::fetch(platform::WebRequest request)
{
    std::optional<platform::WebReply> answer;
    const std::uint64_t key = start(std::move(request), [&answer](const platform::WebReply& reply) { answer = reply; });
    const TimeLimit never(m_clock, INT64_MAX / 2);
    if (m_waits.until([&answer] { return answer.has_value(); }, 20, never))
        return *answer;
    // Only quitting ends the wait without an answer: the request is dropped.
    if (const auto pending = m_pending.find(key); pending != m_pending.end()) {
        m_client->cancel(pending->second.id);
        m_pending.erase(pending);
    }
    if (m_pending.empty())
        m_watch->setEnabled(false);
    platform::WebReply quitting;
    quitting.error = "Quitting";
    return quitting;
}

void WebFetch::ended(std::uint64_t key, platform::WebReply reply)
{
    const auto pending = m_pending.find(key);
    if (pending == m_pending.end())
        return;
    Done done = std::move(pending->second.done);
    m_pending.erase(pending);
    if (m_pending.empty())
        m_watch->setEnabled(false);
    done(reply);
}

void WebFetch::endTimedOut()
{
    const std::int64_t now = m_clock.monotonicMs();
    std::vector<std::uint64_t> late;
    for (const auto& [key, pending] : m_pending)
        if (now >= pending.deadlineMs)
            late.push_back(key);
    for (const std::uint64_t key : late) {
        const auto pending = m_pending.find(key);
        if (pending == m_pending.end())
            continue;
        m_client->cancel(pending->second.id);
        platform::WebReply reply;
        reply.error = "No answer within " + std::to_string(pending->second.timeOutSeconds) + " s";
        ended(key, std::move(reply));
    }
}

void WebFetch::waitUntilIdle()
{
    const TimeLimit never(m_clock, INT64_MAX / 2);
    m_waits.until([this] { return !busy(); }, 20, never);
}

bool isServiceHost(std::string_view host)
{
    const std::size_t colon = host.find(':');
    const std::string_view name = host.substr(0, colon);
    const bool nameOk = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    });
    if (!nameOk)
        return false;
    if (colon == std::string_view::npos)
        return true;
    const std::string_view port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int number = std::stoi(std::string(port));
    return number >= 1 && number <= 65535;
}

std::string failureOf(const platform::WebReply& reply)
{
    if (!reply.error.empty())
        return reply.error;
    if (reply.status >= 200 && reply.status < 300)
        return {};
    return "HTTP " + std::to_string(reply.status);
}

} // namespace tv
