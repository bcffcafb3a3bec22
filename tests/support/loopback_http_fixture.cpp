#include "loopback_http_fixture.h"

#include "loopback_address.h"
#include "percent_decoding.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tv::test {
namespace {

constexpr std::size_t kMaxHead = 64 * 1024;

std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

std::size_t headEnd(const std::string& in)
{
    const std::size_t crlf = in.find("\r\n\r\n");
    if (crlf != std::string::npos)
        return crlf + 4;
    const std::size_t lf = in.find("\n\n");
    return lf == std::string::npos ? std::string::npos : lf + 2;
}

sigset_t stopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

} // namespace

std::string urlDecode(std::string_view value)
{
    // Blanks before escapes, so an escaped "%2B" stays a plus.
    std::string blanked(value);
    std::replace(blanked.begin(), blanked.end(), '+', ' ');
    return percentDecode(blanked);
}

std::optional<GetTarget> getTarget(const std::string& requestHead)
{
    const std::string line = requestHead.substr(0, requestHead.find_first_of("\r\n"));
    const std::size_t targetStart = line.find(' ');
    const std::size_t targetEnd = line.find(' ', targetStart + 1);
    if (line.rfind("GET ", 0) != 0 || targetEnd == std::string::npos)
        return std::nullopt;
    const std::string target = line.substr(targetStart + 1, targetEnd - targetStart - 1);
    const std::size_t question = target.find('?');
    if (question == std::string::npos)
        return GetTarget{target, {}};
    return GetTarget{target.substr(0, question), target.substr(question + 1)};
}

std::map<std::string, std::string> queryParameters(std::string_view query)
{
    std::map<std::string, std::string> parameters;
    for (std::size_t start = 0; start <= query.size();) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos)
            end = query.size();
        const std::string_view pair = query.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        parameters.emplace(urlDecode(pair.substr(0, equals)),
                           equals == std::string_view::npos ? std::string() : urlDecode(pair.substr(equals + 1)));
        start = end + 1;
    }
    return parameters;
}

struct LoopbackHttpFixture::Connection {
    enum class Stage {
        Reading,
        Delaying,
        Writing,
        Idle, // reads and drops whatever comes until the client closes
        Done,
    };
    int fd = -1;
    Stage stage = Stage::Reading;
    bool keepOpen = false;
    std::string in;
    std::string out;
    std::size_t sent = 0;
    std::int64_t dueMs = 0;
    short revents = 0;
};

LoopbackHttpFixture::LoopbackHttpFixture(Reply reply, int port, Behaviour behaviour, int slowMs)
    : m_reply(std::move(reply)), m_behaviour(behaviour), m_slowMs(slowMs), m_port(port)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe to wake the server thread");
    m_wakeRead = pipeEnds[0];
    m_wakeWrite = pipeEnds[1];
    m_listener = openListener();
    if (m_listener < 0) {
        ::close(m_wakeRead);
        ::close(m_wakeWrite);
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    // Refuse, too, binds first: it learns the port that later behaviours listen on again.
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    if (m_behaviour == Behaviour::Refuse)
        closeListener();
    m_thread = std::thread([this] { run(); });
}

LoopbackHttpFixture::~LoopbackHttpFixture()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    wake();
    m_thread.join();
    closeListener();
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
}

int LoopbackHttpFixture::openListener() const
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = loopbackAddress(m_port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    setNonBlocking(fd);
    return fd;
}

void LoopbackHttpFixture::closeListener()
{
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}

void LoopbackHttpFixture::wake() const
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeWrite, &byte, 1);
}

void LoopbackHttpFixture::setBehaviour(Behaviour behaviour, int slowMs)
{
    std::unique_lock lock(m_mutex);
    m_behaviour = behaviour;
    m_slowMs = slowMs;
    const unsigned wanted = ++m_wanted;
    lock.unlock();
    wake();
    lock.lock();
    m_applied.wait(lock, [&] { return m_applies >= wanted; });
}

std::vector<std::string> LoopbackHttpFixture::requests() const
{
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

void LoopbackHttpFixture::setRequestObserver(std::function<void(const std::string&)> observer)
{
    const std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

void LoopbackHttpFixture::run()
{
    std::vector<Connection> connections;
    for (;;) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_stop)
                break;
            const bool refuse = m_behaviour == Behaviour::Refuse;
            if (refuse && m_listener >= 0)
                closeListener();
            else if (!refuse && m_listener < 0)
                m_listener = openListener();
            m_applies = m_wanted;
        }
        m_applied.notify_all();

        std::vector<pollfd> watched{{m_wakeRead, POLLIN, 0}};
        if (m_listener >= 0)
            watched.push_back({m_listener, POLLIN, 0});
        const std::size_t firstConnection = watched.size();
        std::int64_t nextDue = -1;
        for (const Connection& c : connections) {
            const short events = c.stage == Connection::Stage::Writing ? POLLOUT
                                 : c.stage == Connection::Stage::Delaying ? 0
                                                                          : POLLIN;
            watched.push_back({c.fd, events, 0});
            if (c.stage == Connection::Stage::Delaying && (nextDue < 0 || c.dueMs < nextDue))
                nextDue = c.dueMs;
        }
        const int timeout = nextDue < 0 ? -1 : static_cast<int>(std::max<std::int64_t>(0, nextDue - nowMs()));
        if (::poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR)
            break;

        char drain[64];
        while (::read(m_wakeRead, drain, sizeof drain) > 0) {
        }
        for (std::size_t i = 0; i < connections.size(); ++i)
            connections[i].revents = watched[firstConnection + i].revents;
        if (m_listener >= 0 && watched[1].revents & POLLIN)
            acceptAll(connections);
        const std::int64_t now = nowMs();
        for (Connection& c : connections)
            serve(c, now);
        std::erase_if(connections, [](const Connection& c) {
            if (c.stage != Connection::Stage::Done)
                return false;
            ::close(c.fd);
            return true;
        });
    }
    for (const Connection& c : connections)
        ::close(c.fd);
}

void LoopbackHttpFixture::acceptAll(std::vector<Connection>& connections)
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        Connection connection;
        connection.fd = fd;
        connection.revents = POLLIN; // try a read at once: the request may be there
        connections.push_back(std::move(connection));
    }
}

void LoopbackHttpFixture::serve(Connection& c, std::int64_t now)
{
    using Stage = Connection::Stage;
    if ((c.stage == Stage::Reading || c.stage == Stage::Idle) && (c.revents & (POLLIN | POLLHUP | POLLERR))) {
        char buffer[4096];
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            c.stage = Stage::Done;
            return;
        }
        if (n > 0 && c.stage == Stage::Reading)
            c.in.append(buffer, static_cast<std::size_t>(n));
        const std::size_t end = headEnd(c.in);
        if (c.stage == Stage::Reading && (end != std::string::npos || c.in.size() > kMaxHead)) {
            const std::string head = c.in.substr(0, end == std::string::npos ? c.in.size() : end);
            Behaviour behaviour;
            int slowMs;
            std::function<void(const std::string&)> observer;
            {
                const std::lock_guard lock(m_mutex);
                m_requests.push_back(head);
                behaviour = m_behaviour;
                slowMs = m_slowMs;
                observer = m_observer;
            }
            if (observer)
                observer(head.substr(0, head.find_first_of("\r\n")));
            c.out = m_reply(head);
            switch (behaviour) {
            case Behaviour::Silent:
                c.stage = Stage::Idle;
                return;
            case Behaviour::Slow:
                c.stage = Stage::Delaying;
                c.dueMs = now + slowMs;
                return;
            case Behaviour::CloseMidReply:
                c.out.resize(c.out.size() / 2);
                c.stage = Stage::Writing;
                break;
            case Behaviour::Refuse:
                c.stage = Stage::Done;
                return;
            case Behaviour::KeepOpen:
                c.keepOpen = true;
                c.stage = Stage::Writing;
                break;
            case Behaviour::Answer:
                c.stage = Stage::Writing;
                break;
            }
        }
    }
    if (c.stage == Stage::Delaying && now >= c.dueMs)
        c.stage = Stage::Writing;
    if (c.stage != Stage::Writing)
        return;
    while (c.sent < c.out.size()) {
        const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                c.stage = Stage::Done;
            return;
        }
        c.sent += static_cast<std::size_t>(n);
    }
    if (c.keepOpen) {
        c.stage = Stage::Idle;
        return;
    }
    // Whatever else the client sent is read first, so closing sends FIN, not RST.
    char discard[4096];
    while (::recv(c.fd, discard, sizeof discard, 0) > 0) {
    }
    c.stage = Stage::Done;
}

std::string markupEscaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

std::optional<LoopbackHttpFixture::Behaviour> behaviourNamed(std::string_view name)
{
    using Behaviour = LoopbackHttpFixture::Behaviour;
    static const std::map<std::string_view, Behaviour> kNames{{"answer", Behaviour::Answer},
                                                              {"refuse", Behaviour::Refuse},
                                                              {"silent", Behaviour::Silent},
                                                              {"slow", Behaviour::Slow},
                                                              {"close-mid-reply", Behaviour::CloseMidReply}};
    const auto it = kNames.find(name);
    return it == kNames.end() ? std::nullopt : std::optional(it->second);
}

int wholeNumberOption(std::string_view program, const std::string& option, const std::string& text)
{
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        if (used == text.size())
            return value;
    } catch (const std::exception&) {
    }
    std::cerr << program << ": " << option << " needs a whole number, not \"" << text << "\"\n";
    std::exit(2);
}

void holdBackStopSignals()
{
    const sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void waitForStopSignal()
{
    const sigset_t signals = stopSignals();
    int received = 0;
    sigwait(&signals, &received);
}

std::function<void(const std::string&)> recordingTo(std::string path)
{
    return [path = std::move(path)](const std::string& requestLine) {
        std::ofstream(path, std::ios::app) << requestLine << '\n';
    };
}

} // namespace tv::test
