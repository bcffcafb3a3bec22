#include "net/http_exchange.h"

#include "shell/failure.h"

#include <algorithm>
#include <utility>

namespace tv {

HttpExchange::HttpExchange(platform::DeviceFactory& devices, ActivityLog& activityLog, std::string logName,
                           std::string serverName)
    : m_log(activityLog)
    , m_logName(std::move(logName))
    , m_serverName(std::move(serverName))
    , m_socket(devices.createSocket())
    , m_timeOut(devices.createTimer())
{
    platform::TcpSocket::Events events;
    events.connected = [this] { onConnected(); };
    events.dataArrival = [this](std::size_t) { onDataArrival(); };
    events.closedByPeer = [this] {
        log("Connection with " + m_request.RemoteHost + " closed.");
        finish();
    };
    events.error = [this](int, const std::string& description) {
        m_result.error = description;
        log("Error with " + m_serverName);
        log(description);
        finish();
    };
    m_socket->setEvents(std::move(events));
    m_timeOut->setTickHandler([this] {
        m_result.timedOut = true;
        finish();
    });
}

void HttpExchange::start(HttpRequest request, std::int32_t timeOutSeconds, std::function<void(const Result&)> done)
{
    cancel();
    m_request = std::move(request);
    m_result = {};
    try {
        m_socket->connect(m_request.RemoteHost, m_request.RemotePort);
    } catch (const platform::SocketRefusal& refusal) {
        throw Failure(refusal.number(), refusal.what());
    }
    m_done = std::move(done);
    // Just over the limit, as the waits count it: a reply in its last moment is taken.
    m_timeOut->setInterval(std::max(timeOutSeconds, 0) * 1000 + 1);
    m_timeOut->setEnabled(true);
}

void HttpExchange::cancel()
{
    m_done = nullptr;
    m_timeOut->setEnabled(false);
    m_socket->close();
}

void HttpExchange::onConnected()
{
    log("Connected to: " + m_request.RemoteHost + " (Port: " + std::to_string(m_request.RemotePort) + ")");
    m_socket->send(requestText(m_request));
}

void HttpExchange::onDataArrival()
{
    const std::string arrived = m_socket->read();
    const std::size_t room = kMaxReplyBytes - std::min(m_result.reply.size(), kMaxReplyBytes);
    m_result.reply.append(arrived, 0, std::min(room, arrived.size()));
    log("Receiving data from " + m_serverName);
    // A server that keeps the connection open after a whole reply must not
    // cost the full time-out.
    if (m_result.reply.size() >= kMaxReplyBytes || isCompleteResponse(m_result.reply))
        finish();
}

void HttpExchange::finish()
{
    if (!m_done)
        return;
    m_timeOut->setEnabled(false);
    m_socket->close();
    // The caller may start the next request from inside `done`.
    const std::function<void(const Result&)> done = std::exchange(m_done, nullptr);
    done(m_result);
}

} // namespace tv
