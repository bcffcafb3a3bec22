#include "sftp/cuttable_connection.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tv::sftp {

CuttableConnection::~CuttableConnection()
{
    // The connection ends here whoever else still holds a descriptor on it.
    if (m_held >= 0) {
        ::shutdown(m_held, SHUT_RDWR);
        ::close(m_held);
    }
}

int CuttableConnection::connect(const std::string& host, std::int32_t port, std::string& failure)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int resolved = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (resolved != 0) {
        failure = ::gai_strerror(resolved);
        return -1;
    }
    int connected = -1;
    for (const addrinfo* address = found; address && connected < 0; address = address->ai_next) {
        const int socket = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (socket < 0) {
            failure = std::strerror(errno);
            continue;
        }
        if (!hold(socket)) {
            ::close(socket);
            failure = "cut";
            break;
        }
        if (::connect(socket, address->ai_addr, address->ai_addrlen) == 0) {
            // Requests and replies are small and one waits for the other:
            // Nagle's algorithm would hold a request back for the last ACK.
            const int on = 1;
            ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            connected = socket;
        } else {
            failure = std::strerror(errno);
            ::close(socket);
        }
    }
    ::freeaddrinfo(found);
    return connected;
}

bool CuttableConnection::hold(int socket)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_cut)
        return false;
    const int held = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    if (held < 0)
        return true; // not cuttable, but the time-outs of every call still bound it
    if (m_held >= 0)
        ::close(m_held);
    m_held = held;
    return true;
}

void CuttableConnection::cut()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_cut = true;
    if (m_held >= 0)
        ::shutdown(m_held, SHUT_RDWR);
}

} // namespace tv::sftp
