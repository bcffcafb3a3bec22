#include "input/stream_status_source.h"

#include <algorithm>
#include <utility>

namespace tv {

StreamStatusSource::StreamStatusSource(Config config, platform::DeviceFactory& devices, WebFetch& fetch,
                                       const platform::Clock& clock)
    : m_config(std::move(config))
    , m_kind(streamStatusKindNamed(m_config.kind))
    , m_fetch(fetch)
    , m_clock(clock)
    , m_timer(devices.createTimer())
{
    m_timer->setInterval(std::max(1, m_config.pollSeconds) * 1000);
    m_timer->setTickHandler([this] { poll(); });
}

void StreamStatusSource::start(SongSink& sink)
{
    m_sink = &sink;
    if (!m_kind) {
        tell(false, "unknown InputStreamKind \"" + m_config.kind + "\" (icecast, shoutcast2 or azuracast): nothing is read");
        return;
    }
    if (m_config.url.rfind("http://", 0) != 0 && m_config.url.rfind("https://", 0) != 0) {
        tell(false, "InputUrl \"" + m_config.url + "\" is no http:// or https:// address: nothing is read");
        return;
    }
    tell(false, "asking " + m_config.url);
    poll();
    m_timer->setEnabled(true);
}

void StreamStatusSource::poll()
{
    // A server slower than the poll is asked again only once it has answered or timed out.
    if (m_asking)
        return;
    m_asking = true;
    platform::WebRequest request;
    request.url = m_config.url;
    request.maxBodyBytes = WebFetch::kMaxBodyBytes;
    m_fetch.send(std::move(request), [this](const platform::WebReply& reply) {
        m_asking = false;
        read(reply);
    });
}

void StreamStatusSource::read(const platform::WebReply& reply)
{
    if (const std::string failure = failureOf(reply); !failure.empty()) {
        tell(false, m_config.url + ": " + failure);
        return;
    }
    auto found = readStreamStatus(*m_kind, reply.body, m_config.mount, m_clock.wallNow().utcOffsetMinutes);
    if (auto* why = std::get_if<std::string>(&found)) {
        tell(false, m_config.url + ": " + *why);
        return;
    }
    tell(true, "reading " + m_config.url);
    m_sink->deliver(std::move(std::get<IncomingSong>(found)));
}

void StreamStatusSource::tell(bool connected, const std::string& detail)
{
    m_sink->stateChanged({connected, detail});
}

} // namespace tv
