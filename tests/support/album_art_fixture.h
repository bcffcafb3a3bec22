#pragma once

#include "loopback_http_fixture.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tv::test {

// A song the album-art service knows.
struct AlbumArtEntry {
    std::string artist;
    std::string title;
    std::string album;
    bool medium = true; // an <ImageUrlMedium> element
    bool large = true;  // an <ImageUrlLarge> element
    // Sent verbatim in place of the made-up addresses (quotes, "javascript:", blanks...).
    std::optional<std::string> detailsUrl{};
    std::optional<std::string> smallUrl{};
    std::optional<std::string> mediumUrl{};
    std::optional<std::string> largeUrl{};
};

// A loopback stand-in for the old album-art XML web service, served from a
// background thread on 127.0.0.1. "/onca/xml3?...&ArtistSearch=A&TitleSearch=T&..."
// is answered from the catalog (letter case ignored; without TitleSearch the
// artist's first song) with <ProductInfo><Details url="...xm2"> and the album's
// name and pictures, or with "There are no exact matches for the search.";
// "/images/..." with a small GIF picture. Then it closes the connection.
class AlbumArtFixture final {
public:
    enum class Behaviour {
        Answer,
        Refuse,        // nobody listens: connections are refused
        Silent,        // takes the request and never answers
        Slow,          // answers after the slow delay
        CloseMidReply, // sends half the reply, then closes
        Redirect,      // a search is sent on ("302 MovedTemporarily") to the same query under /redirected/
        RedirectTo,    // a search is sent on to the location given, verbatim
        Chunked,       // chunked replies, then the connection stays open until the client closes it
        Truncated,     // a search's answer stops in the middle of its document
        Binary,        // a search is answered with 5 MB of binary bytes
    };

    struct Options {
        std::vector<AlbumArtEntry> catalog{};
        int port = 0; // 0: a free port
        Behaviour behaviour = Behaviour::Answer;
        int slowMs = 1500;
        std::string location; // for RedirectTo
    };

    explicit AlbumArtFixture(Options options);
    AlbumArtFixture() : AlbumArtFixture(Options{}) {}

    int port() const { return m_server.port(); }

    // Takes effect before it returns (Refuse closes the listening socket).
    void setBehaviour(Behaviour behaviour, int slowMs = 1500);

    // The head of every request taken, in arrival order (request line and headers).
    std::vector<std::string> requests() const { return m_server.requests(); }

    // Search requests taken and not sent on elsewhere (a redirected search counts once).
    int searches() const;

    // Each request line, as it arrives, goes here too (the program's own log).
    void setRequestObserver(std::function<void(const std::string& requestLine)> observer)
    {
        m_server.setRequestObserver(std::move(observer));
    }

private:
    std::string replyTo(const std::string& head);
    std::string searchAnswer(const std::string& query) const;

    const std::vector<AlbumArtEntry> m_catalog;
    const std::string m_location;
    mutable std::mutex m_mutex;
    Behaviour m_behaviour;
    int m_searches = 0;
    LoopbackHttpFixture m_server; // last: its thread stops before the state it answers from goes
};

} // namespace tv::test
