#include "input/rivendell_pad_source.h"

#include "net/server_address.h"
#include "shell/busy_scope.h"
#include "shell/failure.h"
#include "shell/text.h"

#include <utility>

namespace tv {
namespace {

const std::string kRetrying = "; retrying every " + std::to_string(RivendellPadSource::kRetryMs / 1000) + " s";

} // namespace

RivendellPadSource::RivendellPadSource(RivendellPadConfig config, platform::DeviceFactory& devices)
    : m_config(std::move(config)), m_socket(devices.createSocket()), m_retry(devices.createTimer())
{
    platform::TcpSocket::Events events;
    events.connected = [this] { onConnected(); };
    events.dataArrival = [this](std::size_t) { onData(); };
    events.closedByPeer = [this] { retryLater("the service closed the connection"); };
    events.error = [this](int, const std::string& description) {
        retryLater(m_connected ? "connection lost: " + description : description);
    };
    m_socket->setEvents(std::move(events));
    m_retry->setInterval(kRetryMs);
    m_retry->setTickHandler([this] {
        m_retry->setEnabled(false);
        connect();
    });
}

RivendellPadSource::~RivendellPadSource()
{
    m_socket->setEvents({});
    m_socket->close();
}

void RivendellPadSource::start(SongSink& sink)
{
    m_sink = &sink;
    std::string address = text::trim(m_config.address);
    if (address.empty())
        address = RivendellPadConfig{}.address;
    try {
        const HostAndPort where = parseHostAndPort(address, kDefaultPort);
        m_host = where.host;
        m_port = where.port;
    } catch (const Failure&) {
        m_host.clear();
    }
    if (m_host.empty()) {
        tell({false, "the Rivendell PAD service's address \"" + address + "\" is no host or host:port"});
        return;
    }
    connect();
}

std::string RivendellPadSource::service() const
{
    return "Rivendell PAD service at " + m_host + ":" + std::to_string(m_port);
}

void RivendellPadSource::connect()
{
    m_frames.reset();
    m_connected = false;
    m_socket->close();
    m_socket->connect(m_host, m_port);
}

SourceState RivendellPadSource::connectedState(const std::string& note) const
{
    return {true, "connected to " + service() + note};
}

void RivendellPadSource::onConnected()
{
    m_connected = true;
    tell(connectedState());
}

void RivendellPadSource::onData()
{
    // The sink may let events run: what arrives meanwhile is read after this read's updates, in order.
    if (m_reading) {
        m_moreArrived = true;
        return;
    }
    const BusyScope reading(m_reading);
    do {
        m_moreArrived = false;
        for (const std::string& document : m_frames.feed(m_socket->read()))
            take(document);
        if (m_frames.overflowed()) {
            retryLater("an update ran past " + std::to_string(PadFrames::kMostDocumentBytes / 1024) +
                       " KB without its end");
            return;
        }
    } while (m_moreArrived);
}

void RivendellPadSource::take(const std::string& document)
{
    PadUpdate update = readPadUpdate(document, {m_config.machine, m_config.onAirOnly});
    switch (update.kind) {
    case PadUpdate::Kind::Song:
        tell(connectedState());
        m_sink->deliver(std::move(update.song));
        break;
    case PadUpdate::Kind::EndPlay:
        tell(connectedState());
        m_sink->endPlay();
        break;
    case PadUpdate::Kind::Ignored:
        break;
    case PadUpdate::Kind::NotPad:
        tell(connectedState(", which sent an update that is no PAD update in JSON (ignored)"));
        break;
    }
}

void RivendellPadSource::retryLater(const std::string& why)
{
    m_socket->close();
    m_connected = false;
    m_frames.reset();
    m_retry->setEnabled(true);
    tell({false, service() + ": " + why + kRetrying});
}

void RivendellPadSource::tell(SourceState state)
{
    if (m_told == state)
        return;
    m_told = state;
    m_sink->stateChanged(state);
}

} // namespace tv
