#include "net/http_client.h"

#include "shell/failure.h"

#include <algorithm>
#include <utility>

namespace tv {
namespace {

// Every wait sleeps this long per pass while it lets events run.
constexpr int kPassMs = 50;

class FlagGuard final {
public:
    explicit FlagGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
};

} // namespace

HttpClient::HttpClient(WindowContext& window) : m_window(window)
{
    installEvents(0);
    installEvents(1);
}

void HttpClient::installEvents(int element)
{
    platform::TcpSocket::Events events;
    events.connected = [this, element] { onConnected(element); };
    events.dataArrival = [this, element](std::size_t) { onDataArrival(element); };
    events.closedByPeer = [this, element] { onClosedByPeer(element); };
    events.error = [this, element](int, const std::string& description) { onError(element, description); };
    socket(element).setEvents(std::move(events));
}

void HttpClient::prepare(SocketPurpose purpose, std::string host, std::int32_t port, std::string path)
{
    m_request = HttpRequest{};
    m_request.Purpose = purpose;
    m_request.RemoteHost = std::move(host);
    m_request.RemotePort = port;
    m_request.Path = std::move(path);
}

std::string HttpClient::HttpGet()
{
    if (m_inHttpGet)
        return {};
    m_request.Reply.clear();
    const FlagGuard guard(m_inHttpGet);
    if (exchange(false) == Ending::TimedOut)
        m_window.LogActivity("TIMED OUT!!");
    return m_request.Reply;
}

std::string HttpClient::HttpSend()
{
    if (m_inHttpSend)
        return {};
    const FlagGuard guard(m_inHttpSend);
    if (exchange(true) == Ending::TimedOut)
        m_request.LastError = "TimeOut";
    return m_request.LastError;
}

HttpClient::Ending HttpClient::exchange(bool waitForStart)
{
    closeLeftover();
    m_requestFailed = false;
    m_request.TimedOut = false;
    platform::TcpSocket& http = socket(0);
    try {
        http.connect(m_request.RemoteHost, m_request.RemotePort);
    } catch (const platform::SocketRefusal& refusal) {
        throw Failure(refusal.number(), refusal.what());
    }

    // A socket error ends the wait at once: a refused port costs no time-out.
    const TimeLimit limit = timeLimit();
    bool ended = true;
    if (waitForStart)
        ended = m_window.waitUntil([&] { return http.state() != platform::SocketClosed || m_requestFailed; }, kPassMs,
                                   limit);
    if (ended)
        ended = m_window.waitUntil([&] { return http.state() == platform::SocketClosed || m_requestFailed; }, kPassMs,
                                   limit);

    const bool timedOut = !ended && !m_window.Quitting;
    m_request.TimedOut = timedOut;
    if (http.state() != platform::SocketClosed)
        http.close();
    return timedOut ? Ending::TimedOut : Ending::Ended;
}

void HttpClient::closeLeftover()
{
    platform::TcpSocket& http = socket(0);
    m_window.waitUntil(
        [&http] {
            http.close();
            return http.state() == platform::SocketClosed;
        },
        kPassMs, timeLimit());
}

TimeLimit HttpClient::timeLimit() const
{
    return {m_window.platform.clock, static_cast<std::int64_t>(m_serverTimeOut) * 1000};
}

void HttpClient::onConnected(int element)
{
    if (element == 1) {
        m_window.LogActivity("FTP Connection established to: " + socket(1).remoteHost());
        m_window.LogActivity("Waiting for welcome message...");
        return;
    }
    m_window.LogActivity("Connected to: " + m_request.RemoteHost + " (Port: " + std::to_string(m_request.RemotePort) +
                         ")");
    socket(0).send(requestText(m_request));
}

void HttpClient::onDataArrival(int element)
{
    platform::TcpSocket& arrivedOn = socket(element);
    const std::string arrived = arrivedOn.read();
    if (element == 1) {
        if (HandleFtpReply)
            HandleFtpReply(arrived);
        return;
    }

    const std::size_t room = kMaxReplyBytes - std::min(m_request.Reply.size(), kMaxReplyBytes);
    m_request.Reply.append(arrived, 0, std::min(room, arrived.size()));
    switch (m_request.Purpose) {
    case SocketPurpose::Live365:
        m_window.LogActivity("Receiving data from Live365 Server");
        break;
    case SocketPurpose::Amazon:
        m_window.LogActivity("Receiving data from Amazon");
        if (holdsLastChunkLine(arrived))
            arrivedOn.close();
        break;
    default:
        m_window.LogActivity("Receiving data from Shoutcast Server");
        break;
    }
    // A server that keeps the connection open after a whole reply must not
    // cost the full time-out.
    if (arrivedOn.state() != platform::SocketClosed &&
        (m_request.Reply.size() >= kMaxReplyBytes || isCompleteResponse(m_request.Reply)))
        arrivedOn.close();
}

void HttpClient::onClosedByPeer(int element)
{
    socket(element).close();
    // The FTP client names its own server.
    if (element == 1) {
        if (ftpControlClosed)
            ftpControlClosed();
        return;
    }
    m_window.LogActivity("Connection with " + m_request.RemoteHost + " closed.");
}

void HttpClient::onError(int element, const std::string& description)
{
    if (element == 1) {
        m_window.LogActivity("Error Connecting to: " + m_request.RemoteHost);
        if (setControlConnError)
            setControlConnError(description);
        m_window.LogActivity(description);
        return;
    }
    m_request.LastError = description;
    m_requestFailed = true;
    m_window.LogActivity(m_request.Purpose == SocketPurpose::Live365 ? "Error with Live 365 Server"
                                                                     : "Error with Shoutcast Server");
    m_window.LogActivity(description);
}

} // namespace tv
