#include "radio/rds_encoder_link.h"

#include "radio/encoder_address.h"

#include <utility>
#include <variant>

namespace tv {
namespace {

const std::string kRetrying = "; retrying every " + std::to_string(RdsEncoderLink::kRetryMs / 1000) + " s";

} // namespace

RdsEncoderLink::RdsEncoderLink(platform::DeviceFactory& devices, std::string name, Events events)
    : m_link(devices.createEncoderLink()), m_retry(devices.createTimer()), m_name(std::move(name)),
      m_events(std::move(events))
{
    platform::EncoderLink::Events linkEvents;
    linkEvents.opened = [this] { onOpened(); };
    linkEvents.received = [this](const std::string& bytes) { onReceived(bytes); };
    linkEvents.sent = [this] { onSent(); };
    linkEvents.closed = [this](const std::string& why) { onClosed(why); };
    linkEvents.error = [this](const std::string& why) { tell({false, where() + ": " + why}); };
    m_link->setEvents(std::move(linkEvents));
    m_retry->setInterval(kRetryMs);
    m_retry->setTickHandler([this] {
        m_retry->setEnabled(false);
        open();
    });
}

RdsEncoderLink::~RdsEncoderLink()
{
    m_link->setEvents({});
    m_link->close();
}

void RdsEncoderLink::start(const std::string& address, int baud)
{
    stop();
    m_addressText = address;
    auto parsed = parseEncoderAddress(address, baud);
    if (const std::string* why = std::get_if<std::string>(&parsed)) {
        tell({false, m_name + ": " + *why});
        return;
    }
    m_address = std::get<platform::EncoderAddress>(std::move(parsed));
    open();
}

void RdsEncoderLink::stop()
{
    m_retry->setEnabled(false);
    m_link->close();
    m_address.reset();
    m_queue.clear();
    m_queuedBytes = 0;
    m_droppedBytes = 0;
    m_handing = false;
    m_closedQuietly = false;
    m_quietReopen = false;
    m_down = false;
    m_told.reset();
}

void RdsEncoderLink::open()
{
    m_handing = false;
    m_carried = false;
    m_replies.reset();
    m_link->open(*m_address);
}

std::string RdsEncoderLink::where() const
{
    return m_name + " (" + m_addressText + ")";
}

RdsLinkState RdsEncoderLink::workingState() const
{
    return {true, where() + ": connected"};
}

void RdsEncoderLink::send(const std::string& bytes)
{
    if (!m_address || bytes.empty())
        return;
    m_queue.push_back(bytes);
    m_queuedBytes += bytes.size();
    std::size_t dropped = 0;
    while (m_queuedBytes > kMostQueuedBytes) {
        dropped += m_queue.front().size();
        m_queuedBytes -= m_queue.front().size();
        m_queue.pop_front();
    }
    m_droppedBytes += dropped;
    // Told while the link is open (a link that is down has been told); the text stays the same while the encoder takes nothing.
    if (dropped > 0 && m_link->isOpen()) {
        tell({false, where() + ": the encoder takes no commands; the oldest waiting are dropped beyond " +
                         std::to_string(kMostQueuedBytes / 1024) + " KB"});
    }
    if (m_closedQuietly)
        reopenQuietly();
    else
        pump();
}

void RdsEncoderLink::reopenQuietly()
{
    m_closedQuietly = false;
    m_quietReopen = true;
    open();
}

void RdsEncoderLink::pump()
{
    if (m_handing || m_queue.empty() || !m_link->isOpen())
        return;
    m_handing = true;
    m_carried = true;
    for (const std::string& command : m_queue)
        m_link->send(command);
    m_queue.clear();
    m_queuedBytes = 0;
}

void RdsEncoderLink::onOpened()
{
    m_down = false;
    tell(workingState());
    if (!std::exchange(m_quietReopen, false) && m_events.opened)
        m_events.opened();
    pump();
}

void RdsEncoderLink::onSent()
{
    m_handing = false;
    if (m_droppedBytes > 0 && m_queue.empty()) {
        m_droppedBytes = 0;
        tell(workingState());
    }
    pump();
}

void RdsEncoderLink::onClosed(const std::string& why)
{
    m_handing = false;
    // Some encoders end each connection after the commands they took: that
    // is their way, not a loss. A device or pipe that goes is always a loss.
    if (m_carried && m_address->kind == platform::EncoderAddress::Kind::Tcp) {
        m_closedQuietly = true;
        if (!m_queue.empty())
            reopenQuietly();
        return;
    }
    m_quietReopen = false;
    m_retry->setEnabled(true);
    // One outage is told once, whatever each try meets (a vanished device, then no such device).
    if (!std::exchange(m_down, true))
        tell({false, where() + ": " + why + kRetrying});
}

void RdsEncoderLink::onReceived(const std::string& bytes)
{
    for (const std::string& line : m_replies.feed(bytes)) {
        if (m_events.reply)
            m_events.reply(line);
    }
}

void RdsEncoderLink::tell(RdsLinkState state)
{
    if (m_told == state)
        return;
    m_told = state;
    if (m_events.changed)
        m_events.changed(*m_told);
}

} // namespace tv
