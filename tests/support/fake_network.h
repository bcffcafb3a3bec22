#pragma once

#include "fake_event_loop.h"
#include "platform/tcp_socket.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace tv::test {

class FakeSocket;

// The far end of a fake connection.
class FakePeer {
public:
    // How the peer meets the program's TLS handshake.
    struct TlsAnswer {
        enum class Kind { Accept, Refuse, Ignore };
        Kind kind = Kind::Accept;
        std::string why; // the handshake's failure, for Refuse
    };

    virtual ~FakePeer() = default;
    // The socket reached the peer; it is connected from now on.
    virtual void accepted(FakeSocket& socket) { (void)socket; }
    // Bytes the program sent.
    virtual void received(FakeSocket& socket, const std::string& bytes) = 0;
    // The program closed its end; the peer sees the end of the stream.
    virtual void closedByClient(FakeSocket& socket) { (void)socket; }
    // The program started TLS on the connection; Ignore leaves the handshake stalled.
    virtual TlsAnswer answerTls(FakeSocket& socket, const platform::TlsSettings& settings)
    {
        (void)socket;
        (void)settings;
        return {};
    }
};

// Hosts by "host:port". A connection to a host nobody listens on is refused.
class FakeNetwork final {
public:
    void listen(const std::string& host, int port, FakePeer& peer) { m_peers[key(host, port)] = &peer; }
    FakePeer* peerAt(const std::string& host, int port) const;
    // The socket that connected to `port` last: a program's end of that
    // peer's connection, for sockets the program keeps to itself.
    FakeSocket& lastConnectedTo(int port) const;
    // The connections the sockets made to `port`, all counted.
    int connectsTo(int port) const;

    std::vector<FakeSocket*> sockets; // every socket created, in creation order
    int tlsSessions = 0;              // new TLS sessions handed out, for their names

private:
    static std::string key(const std::string& host, int port) { return host + ":" + std::to_string(port); }
    std::map<std::string, FakePeer*> m_peers;
};

class FakeSocket final : public platform::TcpSocket {
public:
    FakeSocket(FakeEventLoop& loop, FakeNetwork& network);
    ~FakeSocket() override;

    void connect(const std::string& host, int port) override;
    void send(const std::string& bytes) override;
    std::string read() override;
    void close() override;
    int state() const override { return m_state; }
    std::string remoteHost() const override { return m_host; }
    std::string peerAddress() const override { return m_state == platform::SocketConnected ? m_host : std::string(); }
    void startTls(const platform::TlsSettings& settings) override;
    bool isEncrypted() const override { return m_encrypted; }
    std::string tlsSession() const override { return m_session; }

    // Sent bytes leave in pieces of this size, each reported by a send-progress event.
    static constexpr std::size_t kSendPieceBytes = 64 * 1024;

    // What the peer does, as events the program sees `delayMs` later.
    void peerSend(const std::string& bytes, int delayMs = 1);
    void peerClose(int delayMs = 1);
    void peerError(int number, const std::string& description, int delayMs = 1);

    int remotePort() const { return m_port; }
    std::string sent;           // every byte sent on this socket, all connections
    std::string sentInClear;    // the part of `sent` that left unencrypted
    std::vector<platform::TlsSettings> tlsStarts; // every startTls, all connections
    int connects = 0;
    // While false, sent bytes stay queued: no progress, no completion (a stalled peer).
    bool peerReads = true;
    // Milliseconds between the pieces the peer takes in (a slow peer).
    int pieceIntervalMs = 1;

private:
    void schedule(std::function<void()> work, int delayMs);
    void transmit(const std::string& bytes);
    void answerTls(const platform::TlsSettings& settings);
    void forgetTls();

    FakeEventLoop& m_loop;
    FakeNetwork& m_network;
    FakePeer* m_peer = nullptr;
    int m_state = platform::SocketClosed;
    std::string m_host;
    int m_port = 0;
    std::string m_inbox;
    bool m_tlsStarted = false;
    bool m_encrypted = false;
    std::string m_session;
    std::string m_heldForHandshake; // sent during the handshake: it leaves encrypted, or never
    unsigned m_generation = 0; // events of a closed connection are dropped
    std::vector<FakeEventLoop::Handle> m_scheduled;
};

// A peer that plays one scripted exchange per connection, like a dialog
// server: it records each request and answers with the queued reply.
class ScriptedPeer final : public FakePeer {
public:
    struct Exchange {
        enum class Kind { Answer, Silent };
        Kind kind = Kind::Answer;
        std::vector<std::string> chunks; // sent one after another
        bool closeAfter = true;          // close once the reply is out
        int delayMs = 1;                 // before the first chunk
    };

    void accepted(FakeSocket& socket) override;
    void received(FakeSocket& socket, const std::string& bytes) override;

    ScriptedPeer& answer(std::string reply, bool closeAfter = true)
    {
        script.push_back({Exchange::Kind::Answer, {std::move(reply)}, closeAfter, 1});
        return *this;
    }
    ScriptedPeer& stayQuiet()
    {
        script.push_back({Exchange::Kind::Silent, {}, false, 1});
        return *this;
    }

    std::deque<Exchange> script;       // with an empty script: close at once
    std::vector<std::string> requests; // what arrived, per connection

private:
    std::map<FakeSocket*, Exchange> m_current;
};

} // namespace tv::test
