#pragma once

#include "loopback_http_fixture.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tv::test {

// What Shoutcast 2 reports about one of its streams.
struct Shoutcast2Stream {
    int listeners = 3;
    int peak = 5;
    int maxListeners = 32;
    std::string title; // as the server took it
};

// The statistics of stream `sid` ("stats?sid=N") as Shoutcast 2 writes them: <SHOUTCASTSERVER> with
// <CURRENTLISTENERS>, <PEAKLISTENERS>, <MAXLISTENERS>, <SONGTITLE> (XML-escaped) and a few more elements...
std::string shoutcast2StatsXml(int sid, const Shoutcast2Stream& stream);
// ...and the same in the JSON form ("stats?sid=N&json=1"), the title JSON-escaped.
std::string shoutcast2StatsJson(int sid, const Shoutcast2Stream& stream);

// A loopback stand-in for Shoutcast 2, served from a background thread on 127.0.0.1. It answers
// "admin.cgi?sid=N&pass=P&mode=updinfo&song=S" by taking the song as the title of stream N when P matches (a wrong
// password: 401), and "stats?sid=N" (XML) or "stats?sid=N&json=1" (JSON) with that stream's statistics; a stream it
// does not have: 404. Without a sid, stream 1 is meant. Each answer is "HTTP/1.0", then the connection closes.
class Shoutcast2Fixture final {
public:
    using Behaviour = LoopbackHttpFixture::Behaviour;

    struct Options {
        std::string password = "changeme";
        std::vector<int> sids{1};
        Shoutcast2Stream stream; // what every stream starts with
        int port = 0;            // 0: a free port
        Behaviour behaviour = Behaviour::Answer;
        int slowMs = 1500;
    };

    explicit Shoutcast2Fixture(Options options);
    Shoutcast2Fixture() : Shoutcast2Fixture(Options{}) {}

    int port() const { return m_server.port(); }

    // Takes effect before it returns (Refuse closes the listening socket).
    void setBehaviour(Behaviour behaviour, int slowMs = 1500) { m_server.setBehaviour(behaviour, slowMs); }

    // The head of every request taken, in arrival order (request line and headers).
    std::vector<std::string> requests() const { return m_server.requests(); }

    // The title of stream `sid`, decoded; empty for a stream it does not have.
    std::string title(int sid) const;

    // Each request line, as it arrives, goes here too (the program's own log).
    void setRequestObserver(std::function<void(const std::string& requestLine)> observer)
    {
        m_server.setRequestObserver(std::move(observer));
    }

private:
    std::string replyTo(const std::string& head);

    const std::string m_password;
    mutable std::mutex m_mutex;
    std::map<int, Shoutcast2Stream> m_streams;
    LoopbackHttpFixture m_server; // last: its thread stops before the state it answers from goes
};

} // namespace tv::test
