#pragma once

#include "test_authority.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace tv::test {

// A TLS server on a loopback port, written with OpenSSL directly so it can
// tell what the Qt socket does on the wire: each connection, on a thread of
// its own, starts TLS at once (TLS 1.3 sends its session tickets right after
// the handshake), sends the greeting, reads until the client's end, and is
// recorded.
class TlsPeer final {
public:
    // How the client ended the connection.
    enum class Ending { Open, CloseNotify, EndWithoutCloseNotify, Reset, HandshakeFailed };
    struct Connection {
        bool handshakeDone = false;
        bool resumed = false; // the handshake resumed an earlier session
        // The greeting has left, into the client's receive buffer (loopback delivers at once).
        bool greeted = false;
        std::string received;
        Ending ending = Ending::Open;
    };

    // Free: greets and reads at once. Held: greets on letGreet() and reads on
    // letRead(), so a test can place bytes unread on either side.
    enum class Pace { Free, Held };
    TlsPeer(const ServerCertificate& certificate, std::string greeting, Pace pace = Pace::Free);
    ~TlsPeer();
    TlsPeer(const TlsPeer&) = delete;
    TlsPeer& operator=(const TlsPeer&) = delete;

    int port() const { return m_port; }
    // The connections so far, the one in progress last.
    std::vector<Connection> connections() const;
    void letGreet() { release(m_greetingHeld); }
    void letRead() { release(m_readingHeld); }

private:
    void serve();
    void handle(int fd, std::size_t index);
    void release(bool& held);
    void await(const bool& held);
    void record(std::size_t index, const std::function<void(Connection&)>& change);

    struct SslContext;
    std::unique_ptr<SslContext> m_context;
    std::string m_greeting;
    bool m_greetingHeld;
    bool m_readingHeld;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::vector<Connection> m_connections;
    std::vector<std::thread> m_handlers;
    std::thread m_thread;
};

void PrintTo(TlsPeer::Ending ending, std::ostream* out);

} // namespace tv::test
