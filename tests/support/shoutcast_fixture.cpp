#include "shoutcast_fixture.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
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

std::string htmlEscaped(std::string_view text)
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

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::size_t headEnd(const std::string& in)
{
    const std::size_t crlf = in.find("\r\n\r\n");
    if (crlf != std::string::npos)
        return crlf + 4;
    const std::size_t lf = in.find("\n\n");
    return lf == std::string::npos ? std::string::npos : lf + 2;
}

std::string page(const std::string& status, const std::string& body)
{
    return "HTTP/1.0 " + status + "\r\nContent-Type: text/html\r\n\r\n<html><head><title>SHOUTcast Administrator</title>"
                                  "</head><body>" +
           body + "</body></html>\r\n";
}

} // namespace

std::string shoutcastStatusPage(const ShoutcastStatus& s)
{
    const auto row = [](const std::string& name, const std::string& value) {
        return "<tr><td width=100 nowrap><font class=default>" + name +
               ": </font></td><td><font class=default><b>" + value + "</b></td></tr>\n";
    };
    return "<html><head><title>SHOUTcast Administrator</title></head><body>\n<table cellpadding=2 cellspacing=0>\n" +
           row("Server Status", "Server is currently up and public.") +
           row("Stream Status", "Stream is up at " + std::to_string(s.bitrate) + " kbps with <B>" +
                                    std::to_string(s.listeners) + " of " + std::to_string(s.maxListeners) +
                                    " listeners (" + std::to_string(s.unique) + " unique)</B>") +
           row("Listener Peak", std::to_string(s.peak)) + row("Average Listen Time", "12m 04s") +
           row("Stream Title", "Trackvane Test Stream") + row("Current Song", htmlEscaped(s.song)) +
           "</table></body></html>\n";
}

std::string urlDecode(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '+') {
            out += ' ';
        } else if (value[i] == '%' && i + 2 < value.size() && hexValue(value[i + 1]) >= 0 &&
                   hexValue(value[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2]));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

struct ShoutcastFixture::Connection {
    enum class Stage { Reading, Delaying, Writing, Silent, Done };
    int fd = -1;
    Stage stage = Stage::Reading;
    std::string in;
    std::string out;
    std::size_t sent = 0;
    std::int64_t dueMs = 0;
    short revents = 0;
};

ShoutcastFixture::ShoutcastFixture(Options options) : m_options(std::move(options)), m_port(m_options.port)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error("shoutcast fixture: no pipe");
    m_wakeRead = pipeEnds[0];
    m_wakeWrite = pipeEnds[1];
    openListener();
    if (m_listener < 0) {
        ::close(m_wakeRead);
        ::close(m_wakeWrite);
        throw std::runtime_error("shoutcast fixture: cannot listen on 127.0.0.1:" + std::to_string(m_options.port));
    }
    if (m_options.behaviour == Behaviour::Refuse)
        closeListener();
    m_thread = std::thread([this] { run(); });
}

ShoutcastFixture::~ShoutcastFixture()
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

void ShoutcastFixture::openListener()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(m_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return;
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    setNonBlocking(fd);
    m_listener = fd;
}

void ShoutcastFixture::closeListener()
{
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}

void ShoutcastFixture::wake() const
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeWrite, &byte, 1);
}

void ShoutcastFixture::setBehaviour(Behaviour behaviour, int slowMs)
{
    std::unique_lock lock(m_mutex);
    m_options.behaviour = behaviour;
    m_options.slowMs = slowMs;
    const unsigned wanted = ++m_wanted;
    lock.unlock();
    wake();
    lock.lock();
    m_applied.wait(lock, [&] { return m_applies >= wanted; });
}

void ShoutcastFixture::setStatus(const ShoutcastStatus& status)
{
    const std::lock_guard lock(m_mutex);
    m_options.status = status;
}

ShoutcastStatus ShoutcastFixture::status() const
{
    const std::lock_guard lock(m_mutex);
    return m_options.status;
}

std::vector<std::string> ShoutcastFixture::requests() const
{
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

void ShoutcastFixture::setRequestObserver(std::function<void(const std::string&)> observer)
{
    const std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

void ShoutcastFixture::run()
{
    std::vector<Connection> connections;
    for (;;) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_stop)
                break;
            const bool refuse = m_options.behaviour == Behaviour::Refuse;
            if (refuse && m_listener >= 0)
                closeListener();
            else if (!refuse && m_listener < 0)
                openListener();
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

void ShoutcastFixture::acceptAll(std::vector<Connection>& connections)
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

void ShoutcastFixture::serve(Connection& c, std::int64_t now)
{
    using Stage = Connection::Stage;
    if ((c.stage == Stage::Reading || c.stage == Stage::Silent) && (c.revents & (POLLIN | POLLHUP | POLLERR))) {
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
                behaviour = m_options.behaviour;
                slowMs = m_options.slowMs;
                observer = m_observer;
            }
            if (observer)
                observer(head.substr(0, head.find_first_of("\r\n")));
            c.out = replyTo(head);
            switch (behaviour) {
            case Behaviour::Silent:
                c.stage = Stage::Silent;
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
    // Whatever else the client sent is read first, so closing sends FIN, not RST.
    char discard[4096];
    while (::recv(c.fd, discard, sizeof discard, 0) > 0) {
    }
    c.stage = Stage::Done;
}

std::string ShoutcastFixture::replyTo(const std::string& head)
{
    const std::size_t lineEnd = head.find_first_of("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const std::size_t targetStart = line.find(' ');
    const std::size_t targetEnd = line.find(' ', targetStart + 1);
    if (line.rfind("GET ", 0) != 0 || targetEnd == std::string::npos)
        return page("400 Bad Request", "Bad request");
    const std::string target = line.substr(targetStart + 1, targetEnd - targetStart - 1);
    const std::size_t question = target.find('?');
    if (target.substr(0, question) != "/admin.cgi")
        return page("404 Not Found", "Not found");

    std::map<std::string, std::string> query;
    const std::string parameters = question == std::string::npos ? std::string() : target.substr(question + 1);
    for (std::size_t start = 0; start <= parameters.size();) {
        std::size_t end = parameters.find('&', start);
        if (end == std::string::npos)
            end = parameters.size();
        const std::string pair = parameters.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        query.emplace(urlDecode(pair.substr(0, equals)),
                      equals == std::string::npos ? std::string() : urlDecode(pair.substr(equals + 1)));
        start = end + 1;
    }

    const std::lock_guard lock(m_mutex);
    if (query["pass"] != m_options.password)
        return page("401 Unauthorized", "Invalid password");
    const std::string mode = query["mode"];
    if (mode.empty())
        return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + shoutcastStatusPage(m_options.status);
    if (mode == "updinfo") {
        m_options.status.song = query["song"];
        return page("200 OK", "Update successful");
    }
    return page("400 Bad Request", "Unknown mode");
}

} // namespace tv::test
