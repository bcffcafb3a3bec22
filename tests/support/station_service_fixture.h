#pragma once

#include "loopback_http_fixture.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tv::test {

// A loopback stand-in for the station service's tools host, served from a
// background thread on 127.0.0.1. It answers
// "/cgi-bin/add_song.cgi?version=2&pass=P&handle=U&title=T&artist=A&..." by
// taking the song when U and P match ("OK" and CR LF, else "Invalid login"),
// and "/cgi-bin/api_station_status.cgi?member_name=U&password=P&action=listeners"
// with a document holding <Current_listeners>N</Current_listeners> (else
// "Failed"), each as "HTTP/1.0 200 OK", then closes the connection.
class StationServiceFixture final {
public:
    using Behaviour = LoopbackHttpFixture::Behaviour;

    // The body that says a song was taken.
    enum class SongReply {
        OkLine,     // "OK" and CR LF
        LowerCase,  // "ok" and CR LF
        NoLineEnd,  // "OK" alone
        Empty,
    };

    enum class StatusReply {
        Listeners, // the document with <Current_listeners>
        Empty,
        Huge,      // about 1 MB of document, <Current_listeners> at its end
    };

    struct Options {
        std::string user = "station";
        std::string password = "changeme";
        std::string listeners = "12"; // the element's text as it stands: "", "70000", "-5", "12abc"
        SongReply songReply = SongReply::OkLine;
        StatusReply statusReply = StatusReply::Listeners;
        int port = 0; // 0: a free port
        Behaviour behaviour = Behaviour::Answer;
        int slowMs = 1500;
    };

    explicit StationServiceFixture(Options options);
    StationServiceFixture() : StationServiceFixture(Options{}) {}

    int port() const { return m_server.port(); }

    // Takes effect before it returns (Refuse closes the listening socket).
    void setBehaviour(Behaviour behaviour, int slowMs = 1500) { m_server.setBehaviour(behaviour, slowMs); }

    // The head of every request taken, in arrival order (request line and headers).
    std::vector<std::string> requests() const { return m_server.requests(); }

    // Of the last song taken, decoded.
    std::string artist() const;
    std::string title() const;
    int songsTaken() const;

    // Each request line, as it arrives, goes here too (the program's own log).
    void setRequestObserver(std::function<void(const std::string& requestLine)> observer)
    {
        m_server.setRequestObserver(std::move(observer));
    }

private:
    std::string replyTo(const std::string& head);

    const Options m_options;
    mutable std::mutex m_mutex;
    std::string m_artist;
    std::string m_title;
    int m_songsTaken = 0;
    LoopbackHttpFixture m_server; // last: its thread stops before the state it answers from goes
};

} // namespace tv::test
