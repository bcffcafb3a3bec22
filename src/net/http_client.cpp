#include "net/http_client.h"

#include "shell/busy_scope.h"
#include "shell/failure.h"

#include <algorithm>
#include <utility>

namespace tv {
namespace {

// Every wait sleeps this long per pass while it lets events run.
constexpr int kPassMs = 50;

} // namespace

HttpClient::HttpClient(platform::DeviceFactory& devices, ActivityLog& log, WindowWaits& waits,
                       const ServerTimeOut& timeOut)
    : m_log(log)
    , m_waits(waits)
    , m_timeOut(timeOut)
    , m_socket(devices.createSocket())
{
    platform::TcpSocket::Events events;
    events.connected = [this] { onConnected(); };
    events.dataArrival = [this](std::size_t) { onDataArrival(); };
    events.closedByPeer = [this] { onClosedByPeer(); };
    events.error = [this](int, const std::string& description) { onError(description); };
    socket().setEvents(std::move(events));
}

void HttpClient::prepare(HttpCaller caller, std::string host, std::int32_t port, std::string path)
{
    m_request = HttpRequest{};
    m_request.Caller = std::move(caller);
    m_request.RemoteHost = std::move(host);
    m_request.RemotePort = port;
    m_request.Path = std::move(path);
}

std::string HttpClient::HttpGet()
{
    if (m_inHttpGet)
        return {};
    m_request.Reply.clear();
    const BusyScope guard(m_inHttpGet);
    if (exchange(false) == Ending::TimedOut)
        m_log.LogActivity("TIMED OUT!!");
    return m_request.Reply;
}

std::string HttpClient::HttpSend()
{
    if (m_inHttpSend)
        return {};
    const BusyScope guard(m_inHttpSend);
    if (exchange(true) == Ending::TimedOut)
        m_request.LastError = "TimeOut";
    return m_request.LastError;
}

HttpClient::Ending HttpClient::exchange(bool waitForStart)
{
    closeLeftover();
    m_requestFailed = false;
    m_request.TimedOut = false;
    platform::TcpSocket& http = socket();
    try {
        http.connect(m_request.RemoteHost, m_request.RemotePort);
    } catch (const platform::SocketRefusal& refusal) {
        throw Failure(refusal.number(), refusal.what());
    }

    // A socket error ends the wait at once: a refused port costs no time-out.
    const TimeLimit limit = m_timeOut.fromNow();
    bool ended = true;
    if (waitForStart)
        ended =
            m_waits.until([&] { return http.state() != platform::SocketClosed || m_requestFailed; }, kPassMs, limit);
    if (ended)
        ended =
            m_waits.until([&] { return http.state() == platform::SocketClosed || m_requestFailed; }, kPassMs, limit);

    const bool timedOut = !ended && !m_waits.Quitting;
    m_request.TimedOut = timedOut;
    if (http.state() != platform::SocketClosed)
        http.close();
    return timedOut ? Ending::TimedOut : Ending::Ended;
}

void HttpClient::closeLeftover()
{
    platform::TcpSocket& http = socket();
    m_waits.until(
        [&http] {
            http.close();
            return http.state() == platform::SocketClosed;
        },
        kPassMs, m_timeOut.fromNow());
}

void HttpClient::onConnected()
{
    m_log.LogActivity("Connected to: " + m_request.RemoteHost + " (Port: " + std::to_string(m_request.RemotePort) +
                      ")");
    socket().send(requestText(m_request));
}

void HttpClient::onDataArrival()
{
    platform::TcpSocket& arrivedOn = socket();
    const std::string arrived = arrivedOn.read();
    const std::size_t room = kMaxReplyBytes - std::min(m_request.Reply.size(), kMaxReplyBytes);
    m_request.Reply.append(arrived, 0, std::min(room, arrived.size()));
    m_log.LogActivity("Receiving data from " + m_request.Caller.name);
    if (m_request.Caller.endsAtLastChunkLine && holdsLastChunkLine(arrived))
        arrivedOn.close();
    // A server that keeps the connection open after a whole reply must not
    // cost the full time-out.
    if (arrivedOn.state() != platform::SocketClosed &&
        (m_request.Reply.size() >= kMaxReplyBytes || isCompleteResponse(m_request.Reply)))
        arrivedOn.close();
}

void HttpClient::onClosedByPeer()
{
    socket().close();
    m_log.LogActivity("Connection with " + m_request.RemoteHost + " closed.");
}

void HttpClient::onError(const std::string& description)
{
    m_request.LastError = description;
    m_requestFailed = true;
    m_log.LogActivity("Error with " + m_request.Caller.errorName);
    m_log.LogActivity(description);
}

} // namespace tv
