#pragma once

#include "loopback_http_fixture.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tv::test {

// What the old streaming server's status page reports.
struct ShoutcastStatus {
    int bitrate = 128;
    int listeners = 3;
    int maxListeners = 32;
    int unique = 2;
    int peak = 5;
    std::string song; // as the server took it, shown HTML-escaped
};

// The old server's administration page in its own phrases: "Stream is up at
// 128 kbps with <B>N of M listeners (U unique)</B>", "Listener Peak:" with the
// number in bold, "Current Song:" with the song.
std::string shoutcastStatusPage(const ShoutcastStatus& status);

// A loopback stand-in for the old streaming server's administration interface
// (admin.cgi), served from a background thread on 127.0.0.1. It answers
// "admin.cgi?pass=P&mode=updinfo&song=S" by taking the song when P matches and
// "admin.cgi?pass=P" with the status page, then closes the connection.
class ShoutcastFixture final {
public:
    using Behaviour = LoopbackHttpFixture::Behaviour;

    struct Options {
        std::string password = "changeme";
        ShoutcastStatus status;
        int port = 0; // 0: a free port
        Behaviour behaviour = Behaviour::Answer;
        int slowMs = 1500;
    };

    explicit ShoutcastFixture(Options options);
    ShoutcastFixture() : ShoutcastFixture(Options{}) {}

    int port() const { return m_server.port(); }

    // Takes effect before it returns (Refuse closes the listening socket).
    void setBehaviour(Behaviour behaviour, int slowMs = 1500) { m_server.setBehaviour(behaviour, slowMs); }
    void setStatus(const ShoutcastStatus& status);
    ShoutcastStatus status() const;

    // The head of every request taken, in arrival order (request line and headers).
    std::vector<std::string> requests() const { return m_server.requests(); }
    std::string song() const { return status().song; }

    // Each request line, as it arrives, goes here too (the program's own log).
    void setRequestObserver(std::function<void(const std::string& requestLine)> observer)
    {
        m_server.setRequestObserver(std::move(observer));
    }

private:
    std::string replyTo(const std::string& head);

    mutable std::mutex m_mutex;
    const std::string m_password;
    ShoutcastStatus m_status;
    LoopbackHttpFixture m_server; // last: its thread stops before the state it answers from goes
};

} // namespace tv::test
