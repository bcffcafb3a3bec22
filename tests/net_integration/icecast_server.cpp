#include "icecast_server.h"

#include "loopback_address.h"
#include "net/http_message.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tv::test {
namespace {

constexpr const char* kIcecast = "/usr/bin/icecast2";
constexpr const char* kRunuser = "/usr/sbin/runuser";

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopbackAddress(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const timeval limit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        return fd;
    }
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool sendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Binds a free port and keeps it bound until closed, so two can be checked together.
int bindPort(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopbackAddress(port);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return fd;
}

int portOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Icecast listens on P and takes old-style sources on P + 1: both must be free.
int freePortPair()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int first = bindPort(0);
        if (first < 0)
            continue;
        const int port = portOf(first);
        const int second = port < 65535 ? bindPort(port + 1) : -1;
        ::close(first);
        if (second >= 0) {
            ::close(second);
            return port;
        }
    }
    throw std::runtime_error("no two free loopback ports in a row");
}

std::string config(const std::filesystem::path& folder, int port)
{
    const std::string dir = folder.string();
    return "<icecast>\n"
           "  <location>loopback</location><admin>test@localhost</admin>\n"
           "  <limits><clients>20</clients><sources>4</sources><source-timeout>10</source-timeout></limits>\n"
           "  <authentication>\n"
           "    <source-password>" +
           std::string(IcecastServer::kSourcePassword) +
           "</source-password>\n"
           "    <admin-user>admin</admin-user><admin-password>adminpw</admin-password>\n"
           "  </authentication>\n"
           "  <hostname>127.0.0.1</hostname>\n"
           "  <listen-socket><port>" +
           std::to_string(port) +
           "</port><bind-address>127.0.0.1</bind-address>"
           "<shoutcast-mount>/sc</shoutcast-mount></listen-socket>\n"
           "  <fileserve>1</fileserve>\n"
           "  <paths><basedir>/usr/share/icecast2</basedir><logdir>" +
           dir + "/log</logdir><webroot>/usr/share/icecast2/web</webroot>"
                 "<adminroot>/usr/share/icecast2/admin</adminroot><pidfile>" +
           dir +
           "/icecast.pid</pidfile></paths>\n"
           "  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel>"
           "</logging>\n"
           "  <security><chroot>0</chroot></security>\n"
           "</icecast>\n";
}

void giveTo(const std::filesystem::path& folder, uid_t user, gid_t group)
{
    ::chown(folder.c_str(), user, group);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        ::chown(entry.path().c_str(), user, group);
}

} // namespace

std::string loopbackGet(int port, const std::string& target)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return {};
    std::string reply;
    if (sendAll(fd, "GET " + target + " HTTP/1.0\r\n\r\n")) {
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return reply;
}

std::optional<std::string> IcecastServer::unavailableReason()
{
    if (::geteuid() != 0)
        return "Icecast must be started as its own user, which needs root";
    if (::access(kIcecast, X_OK) != 0 || ::access(kRunuser, X_OK) != 0)
        return "icecast2 or runuser is not installed";
    if (!::getpwnam("icecast2"))
        return "there is no icecast2 user";
    return std::nullopt;
}

IcecastServer::IcecastServer() : m_port(freePortPair())
{
    const passwd* user = ::getpwnam("icecast2");
    if (!user)
        throw std::runtime_error("no icecast2 user");
    std::filesystem::create_directory(m_folder / "log");
    m_folder.write("icecast.xml", config(m_folder.path(), m_port));
    giveTo(m_folder.path(), user->pw_uid, user->pw_gid);

    const std::string configFile = (m_folder / "icecast.xml").string();
    const std::string consoleFile = (m_folder / "console.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, consoleFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const char* argv[] = {kRunuser, "-u", "icecast2", "--", kIcecast, "-c", configFile.c_str(), nullptr};
    const int failed = posix_spawn(&m_pid, kRunuser, &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error("cannot start icecast2");

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            throw std::runtime_error("icecast2 ended at start:\n" + diagnostics());
        }
        if (const int fd = connectTo(m_port); fd >= 0) {
            ::close(fd);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string seen = diagnostics();
    stop();
    throw std::runtime_error("icecast2 did not listen within 15 s:\n" + seen);
}

IcecastServer::~IcecastServer()
{
    stop();
}

void IcecastServer::stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

std::string IcecastServer::diagnostics() const
{
    std::string seen;
    for (const char* name : {"console.txt", "log/error.log"}) {
        try {
            seen += std::string(name) + ":\n" + m_folder.read(name) + "\n";
        } catch (const std::exception&) {
        }
    }
    return seen;
}

StreamSource::StreamSource(int port, const std::string& password, const std::string& mount) : m_fd(connectTo(port))
{
    if (m_fd < 0)
        throw std::runtime_error("the source port " + std::to_string(port) + " does not answer");
    try {
        handshake(password, mount);
    } catch (...) {
        ::close(m_fd);
        throw;
    }
    // Silent 128 kbit/s MPEG-1 Layer III frames, a few per 50 ms.
    std::string frame(417, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    frame[3] = '\x64';
    m_feeder = std::thread([this, frames = frame + frame] {
        while (!m_stop && sendAll(m_fd, frames))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
}

void StreamSource::handshake(const std::string& password, const std::string& mount)
{
    const bool oldStyle = mount.empty();
    const std::string opening =
        oldStyle ? password + "\r\n"
                 : "PUT " + mount + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " +
                       basicAuthorization("source", password) +
                       "\r\nContent-Type: audio/mpeg\r\nIce-Public: 0\r\nExpect: 100-continue\r\n\r\n";
    std::string greeting;
    if (sendAll(m_fd, opening)) {
        char buffer[256];
        for (ssize_t n; greeting.find("\r\n\r\n") == std::string::npos && (n = ::recv(m_fd, buffer, sizeof buffer, 0)) > 0;)
            greeting.append(buffer, static_cast<std::size_t>(n));
    }
    const bool taken = oldStyle ? greeting.rfind("OK2", 0) == 0
                                : greeting.rfind("HTTP/1.1 100", 0) == 0 || greeting.rfind("HTTP/1.0 200", 0) == 0 ||
                                      greeting.rfind("HTTP/1.1 200", 0) == 0;
    if (!taken || (oldStyle && !sendAll(m_fd, "icy-name:test\r\ncontent-type:audio/mpeg\r\n\r\n")))
        throw std::runtime_error("the source was not taken: " + greeting);
}

StreamSource::~StreamSource()
{
    m_stop = true;
    ::shutdown(m_fd, SHUT_RDWR);
    m_feeder.join();
    ::close(m_fd);
}

} // namespace tv::test
