#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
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

// %XX and "+" decoded, as a CGI query value.
std::string urlDecode(std::string_view value);

// A loopback stand-in for the old streaming server's administration interface
// (admin.cgi), served from a background thread on 127.0.0.1. It answers
// "admin.cgi?pass=P&mode=updinfo&song=S" by taking the song when P matches and
// "admin.cgi?pass=P" with the status page, then closes the connection.
class ShoutcastFixture final {
public:
    enum class Behaviour {
        Answer,
        Refuse,        // nobody listens: connections are refused
        Silent,        // takes the request and never answers
        Slow,          // answers after the slow delay
        CloseMidReply, // sends half the reply, then closes
    };

    struct Options {
        std::string password = "changeme";
        ShoutcastStatus status;
        int port = 0; // 0: a free port
        Behaviour behaviour = Behaviour::Answer;
        int slowMs = 1500;
    };

    explicit ShoutcastFixture(Options options);
    ShoutcastFixture() : ShoutcastFixture(Options{}) {}
    ~ShoutcastFixture();
    ShoutcastFixture(const ShoutcastFixture&) = delete;
    ShoutcastFixture& operator=(const ShoutcastFixture&) = delete;

    int port() const { return m_port; }

    // Takes effect before it returns (Refuse closes the listening socket).
    void setBehaviour(Behaviour behaviour, int slowMs = 1500);
    void setStatus(const ShoutcastStatus& status);
    ShoutcastStatus status() const;

    // The head of every request taken, in arrival order (request line and headers).
    std::vector<std::string> requests() const;
    std::string song() const { return status().song; }

    // Each request line, as it arrives, goes here too (the program's own log).
    void setRequestObserver(std::function<void(const std::string& requestLine)> observer);

private:
    struct Connection;

    void run();
    void openListener();
    void closeListener();
    void acceptAll(std::vector<Connection>& connections);
    void serve(Connection& connection, std::int64_t nowMs);
    std::string replyTo(const std::string& head);
    void wake() const;

    mutable std::mutex m_mutex;
    std::condition_variable m_applied;
    Options m_options;
    std::vector<std::string> m_requests;
    std::function<void(const std::string&)> m_observer;
    unsigned m_wanted = 0;  // behaviour changes asked for
    unsigned m_applies = 0; // and applied by the thread
    bool m_stop = false;

    int m_port = 0;
    int m_listener = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::thread m_thread;
};

} // namespace tv::test
