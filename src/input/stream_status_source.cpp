#include "input/stream_status_source.h"

#include "net/server_address.h"
#include "shell/text.h"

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

bool StreamStatusSource::readsFrom(std::string_view serverAddress, std::string_view mount) const
{
    const std::optional<ServerAddress> row = parseServerAddress(serverAddress);
    const std::string_view url = m_config.url;
    const std::size_t scheme = url.find("://");
    if (!row || !m_kind || scheme == std::string_view::npos)
        return false;
    try {
        const std::string_view authority = url.substr(scheme + 3, url.find('/', scheme + 3) - (scheme + 3));
        const HostAndPort read = parseHostAndPort(authority, url.starts_with("https") ? 443 : 80);
        if (!text::equalsIgnoreCase(row->host, read.host) || toPort(row->portText) != read.port)
            return false;
    } catch (const std::exception&) {
        return false; // an address that cannot be read is no stream the input reads
    }
    // An Icecast server carries many mounts; only the one read is where the songs come from.
    return *m_kind != StreamStatusKind::Icecast || mount == m_config.mount;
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
