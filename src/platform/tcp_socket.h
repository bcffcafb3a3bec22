#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace tv::platform {

// Socket states as the calling code sees them: 0 closed, 7 connected, any
// other value busy or failed (neither closed nor connected).
enum SocketState : int {
    SocketClosed = 0,
    SocketOpen = 1,
    SocketListening = 2,
    SocketConnectionPending = 3,
    SocketResolvingHost = 4,
    SocketHostResolved = 5,
    SocketConnecting = 6,
    SocketConnected = 7,
    SocketClosing = 8,
    SocketError = 9,
};

// An operation the socket refuses (a port out of range, say).
class SocketRefusal : public std::runtime_error {
public:
    SocketRefusal(int number, const std::string& description)
        : std::runtime_error(description), m_number(number)
    {
    }
    int number() const { return m_number; }

private:
    int m_number;
};

// How a connection turned to TLS checks the server and resumes a session.
struct TlsSettings {
    // The name the server's certificate must hold: a DNS name or an IP address.
    std::string peerName;
    // A PEM file of one more certificate authority, trusted beside the system's
    // store; empty: the system's store alone.
    std::string extraCaFile;
    // The tlsSession() of an earlier connection to resume (an FTP data
    // connection resumes its control connection's); empty: a new session.
    std::string resumeSession;
};

// A TCP client whose events arrive on the user-interface thread while it
// runs pending events (EventLoop::wait).
class TcpSocket {
public:
    struct Events {
        std::function<void()> connected;
        std::function<void(std::size_t bytes)> dataArrival;
        // The peer closed; the state is not yet 0, the handler closes the socket.
        std::function<void()> closedByPeer;
        // An error neither closes the socket nor sets its state to 0.
        std::function<void(int number, const std::string& description)> error;
        std::function<void(std::size_t sent, std::size_t remaining)> sendProgress;
        std::function<void()> sendComplete;
        // The handshake startTls began succeeded.
        std::function<void()> encrypted;
        // The handshake failed (a certificate untrusted, expired or for another
        // name, the peer refusing or closing): why, for the log. The state
        // then reads as failed (9); no `error` event follows for it.
        std::function<void(const std::string& description)> tlsFailed;
    };

    virtual ~TcpSocket() = default;

    // Starts connecting and returns at once; throws SocketRefusal for a port
    // outside 1..65535.
    virtual void connect(const std::string& host, int port) = 0;
    // Queues bytes for sending and returns at once.
    virtual void send(const std::string& bytes) = 0;
    // Everything that has arrived and was not read yet.
    virtual std::string read() = 0;
    // Afterwards the state is 0. A TLS connection is ended as TLS asks
    // (close_notify), whatever is still on its way in is taken, so the peer
    // sees a clean end and never a reset.
    virtual void close() = 0;
    virtual int state() const = 0;
    virtual std::string remoteHost() const = 0;
    // The address of the connected peer (dotted for IPv4); empty while not connected.
    virtual std::string peerAddress() const = 0;

    // Turns the connected socket to TLS as the client (explicit TLS, after a
    // plain exchange such as FTP's AUTH TLS); `encrypted` or `tlsFailed`
    // follows, from a later pass of the event loop. Bytes sent meanwhile wait
    // for the handshake and leave encrypted; a failure sends none of them.
    virtual void startTls(const TlsSettings& settings) = 0;
    // The handshake succeeded; everything sent from now on leaves encrypted.
    virtual bool isEncrypted() const = 0;
    // The connection's TLS session for another connection to resume: opaque
    // bytes that hold key material, never to be logged or stored. Empty
    // before the handshake, or while the server gave no session to resume.
    virtual std::string tlsSession() const = 0;

    void setEvents(Events events) { m_events = std::move(events); }

protected:
    const Events& events() const { return m_events; }

private:
    Events m_events;
};

} // namespace tv::platform
