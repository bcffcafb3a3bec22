#include "recording_relay.h"

#include "loopback_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tv::test {
namespace {

constexpr int kPassMs = 50;

} // namespace

RecordingRelay::RecordingRelay(int targetPort) : m_targetPort(targetPort)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 4) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the relay cannot listen on loopback");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

RecordingRelay::~RecordingRelay()
{
    m_stopping = true;
    m_thread.join();
    for (std::thread& forwarder : m_forwarders)
        forwarder.join();
    ::close(m_listener);
}

std::string RecordingRelay::sentByClients() const
{
    std::lock_guard lock(m_mutex);
    return m_sentByClients;
}

void RecordingRelay::serve()
{
    while (!m_stopping) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, kPassMs) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0)
            m_forwarders.emplace_back([this, client] { forward(client); });
    }
}

// Until either side ends, or the relay does.
void RecordingRelay::forward(int client)
{
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in target = loopbackAddress(m_targetPort);
    if (server >= 0 && ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        char buffer[16384];
        for (bool open = true; open && !m_stopping;) {
            if (::poll(ends, 2, kPassMs) <= 0)
                continue;
            for (int from = 0; from < 2 && open; ++from) {
                if (ends[from].revents == 0)
                    continue;
                const ssize_t read = ::recv(ends[from].fd, buffer, sizeof buffer, 0);
                if (read <= 0) {
                    open = false;
                    break;
                }
                if (ends[from].fd == client) {
                    std::lock_guard lock(m_mutex);
                    m_sentByClients.append(buffer, static_cast<std::size_t>(read));
                }
                open = ::send(ends[1 - from].fd, buffer, static_cast<std::size_t>(read), MSG_NOSIGNAL) == read;
            }
        }
    }
    if (server >= 0)
        ::close(server);
    ::close(client);
}

} // namespace tv::test
