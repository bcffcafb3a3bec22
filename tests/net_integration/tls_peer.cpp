#include "tls_peer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tv::test {

struct TlsPeer::SslContext {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    ~SslContext() { SSL_CTX_free(context); }
};

namespace {

// A connection that ends by itself: a test that fails never hangs the peer.
constexpr timeval kReadLimit{10, 0};
constexpr int kAcceptPassMs = 50;

TlsPeer::Ending endingOf(SSL* ssl, int result, int savedErrno)
{
    if (SSL_get_shutdown(ssl) & SSL_RECEIVED_SHUTDOWN)
        return TlsPeer::Ending::CloseNotify;
    if (SSL_get_error(ssl, result) == SSL_ERROR_SYSCALL && savedErrno == ECONNRESET)
        return TlsPeer::Ending::Reset;
    return TlsPeer::Ending::EndWithoutCloseNotify;
}

} // namespace

TlsPeer::TlsPeer(const ServerCertificate& certificate, std::string greeting, Pace pace)
    : m_context(std::make_unique<SslContext>()),
      m_greeting(std::move(greeting)),
      m_greetingHeld(pace == Pace::Held),
      m_readingHeld(pace == Pace::Held)
{
    SSL_CTX* context = m_context->context;
    if (!context || SSL_CTX_use_certificate_chain_file(context, certificate.certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, certificate.key.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("the TLS peer cannot use " + certificate.certificate.string());

    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 4) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the TLS peer cannot listen on loopback");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

TlsPeer::~TlsPeer()
{
    m_stopping = true;
    letGreet();
    letRead();
    m_thread.join();
    for (std::thread& handler : m_handlers)
        handler.join();
    ::close(m_listener);
}

std::vector<TlsPeer::Connection> TlsPeer::connections() const
{
    std::lock_guard lock(m_mutex);
    return m_connections;
}

void TlsPeer::release(bool& held)
{
    {
        std::lock_guard lock(m_mutex);
        held = false;
    }
    m_released.notify_all();
}

void TlsPeer::await(const bool& held)
{
    std::unique_lock lock(m_mutex);
    m_released.wait(lock, [&held] { return !held; });
}

void TlsPeer::record(std::size_t index, const std::function<void(Connection&)>& change)
{
    std::lock_guard lock(m_mutex);
    change(m_connections.at(index));
}

void TlsPeer::serve()
{
    // A write to a client that has gone fails with EPIPE instead of ending the
    // test; the handlers' threads inherit the mask.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (!m_stopping) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, kAcceptPassMs) <= 0)
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &kReadLimit, sizeof kReadLimit);
        std::lock_guard lock(m_mutex);
        m_connections.emplace_back();
        m_handlers.emplace_back([this, fd, index = m_connections.size() - 1] { handle(fd, index); });
    }
}

void TlsPeer::handle(int fd, std::size_t index)
{
    SSL* ssl = SSL_new(m_context->context);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
        record(index, [](Connection& connection) { connection.ending = Ending::HandshakeFailed; });
    } else {
        record(index, [ssl](Connection& connection) {
            connection.handshakeDone = true;
            connection.resumed = SSL_session_reused(ssl) == 1;
        });
        await(m_greetingHeld);
        if (!m_greeting.empty())
            SSL_write(ssl, m_greeting.data(), static_cast<int>(m_greeting.size()));
        record(index, [](Connection& connection) { connection.greeted = true; });
        await(m_readingHeld);
        char buffer[16384];
        for (;;) {
            errno = 0;
            const int read = SSL_read(ssl, buffer, sizeof buffer);
            const int savedErrno = errno;
            if (read > 0) {
                record(index, [&](Connection& connection) { connection.received.append(buffer, read); });
                continue;
            }
            const Ending ending = endingOf(ssl, read, savedErrno);
            record(index, [ending](Connection& connection) { connection.ending = ending; });
            if (ending == Ending::CloseNotify)
                SSL_shutdown(ssl);
            break;
        }
    }
    SSL_free(ssl);
    ::close(fd);
}

void PrintTo(TlsPeer::Ending ending, std::ostream* out)
{
    constexpr const char* kNames[] = {"open", "close_notify", "end without close_notify", "reset", "handshake failed"};
    *out << kNames[static_cast<int>(ending)];
}

} // namespace tv::test
