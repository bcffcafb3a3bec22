#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tv::test {

// %XX and "+" decoded, as a CGI query value.
std::string urlDecode(std::string_view value);

// The target of a "GET <target> HTTP/1.x" request line, split at its "?".
struct GetTarget {
    std::string path;
    std::string query; // as sent, still encoded
};

// Empty when the head does not start with a GET request line.
std::optional<GetTarget> getTarget(const std::string& requestHead);

// Names and values decoded; of a name given twice the first value counts.
std::map<std::string, std::string> queryParameters(std::string_view query);

// The server of the loopback HTTP stand-ins: a background thread on
// 127.0.0.1 that takes one request head (up to its blank line) per connection
// and answers it with what `reply` makes of that head, then closes.
class LoopbackHttpFixture final {
public:
    enum class Behaviour {
        Answer,
        Refuse,        // nobody listens: connections are refused
        Silent,        // takes the request and never answers
        Slow,          // answers after the slow delay
        CloseMidReply, // sends half the reply, then closes
        KeepOpen,      // answers, then waits for the client to close
    };

    // Called on the server thread, for every request taken.
    using Reply = std::function<std::string(const std::string& requestHead)>;

    LoopbackHttpFixture(Reply reply, int port, Behaviour behaviour, int slowMs);
    ~LoopbackHttpFixture();
    LoopbackHttpFixture(const LoopbackHttpFixture&) = delete;
    LoopbackHttpFixture& operator=(const LoopbackHttpFixture&) = delete;

    int port() const { return m_port; }

    // Takes effect before it returns (Refuse closes the listening socket).
    void setBehaviour(Behaviour behaviour, int slowMs);

    // The head of every request taken, in arrival order (request line and headers).
    std::vector<std::string> requests() const;

    // Each request line, as it arrives, goes here too (a fixture program's log).
    void setRequestObserver(std::function<void(const std::string& requestLine)> observer);

private:
    struct Connection;

    void run();
    int openListener() const;
    void closeListener();
    void acceptAll(std::vector<Connection>& connections);
    void serve(Connection& connection, std::int64_t nowMs);
    void wake() const;

    const Reply m_reply;
    mutable std::mutex m_mutex;
    std::condition_variable m_applied;
    Behaviour m_behaviour;
    int m_slowMs;
    std::vector<std::string> m_requests;
    std::function<void(const std::string&)> m_observer;
    unsigned m_wanted = 0;  // behaviour changes asked for
    unsigned m_applies = 0; // and applied by the thread
    bool m_stop = false;

    int m_port;
    int m_listener = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::thread m_thread;
};

// Text as markup shows it: "&", "<" and ">" as entities.
std::string markupEscaped(std::string_view text);

// For the fixture programs: the name of one of the shared behaviours ("answer", "refuse", "silent", "slow",
// "close-mid-reply"); nullopt for any other text.
std::optional<LoopbackHttpFixture::Behaviour> behaviourNamed(std::string_view name);

// For the fixture programs: a whole number, or a message on standard error and exit status 2.
int wholeNumberOption(std::string_view program, const std::string& option, const std::string& text);

// For the fixture programs: SIGTERM and SIGINT are held back from this thread and every thread it starts
// afterwards (a server's), so that waitForStopSignal() alone takes them.
void holdBackStopSignals();
void waitForStopSignal();

// For the fixture programs' --record: appends each request line to the file at `path`.
std::function<void(const std::string&)> recordingTo(std::string path);

} // namespace tv::test
