#include "album_art_fixture.h"
#include "loopback_address.h"
#include "shoutcast2_fixture.h"
#include "station_service_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <numeric>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tv::test {
namespace {

using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::Eq;
using ::testing::Gt;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Matcher;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

// One request over a real loopback connection, sent as the program sends it.
class Client final {
public:
    Client(int port, const std::string& target) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const sockaddr_in address = loopbackAddress(port);
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ADD_FAILURE() << "cannot connect to 127.0.0.1:" << port;
        waitAtMost(10'000);
        const std::string request =
            "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Keep -Alive\r\n\r\n";
        ::send(m_fd, request.data(), request.size(), MSG_NOSIGNAL);
    }
    ~Client() { ::close(m_fd); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // What arrives until the server closes, or until `ending` arrives.
    std::string reply(std::string_view ending = {})
    {
        std::string in;
        char buffer[65536];
        ssize_t n = 0;
        while ((ending.empty() || !in.ends_with(ending)) && (n = ::recv(m_fd, buffer, sizeof buffer, 0)) > 0)
            in.append(buffer, static_cast<std::size_t>(n));
        return in;
    }

    // Neither a byte nor the server's close arrives for `ms`.
    bool staysOpenAndQuietFor(int ms)
    {
        waitAtMost(ms);
        char byte = 0;
        return ::recv(m_fd, &byte, 1, 0) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }

private:
    void waitAtMost(int ms)
    {
        const timeval limit{ms / 1000, ms % 1000 * 1000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }

    int m_fd;
};

std::string fetch(int port, const std::string& target)
{
    return Client(port, target).reply();
}

std::string bodyOf(const std::string& reply)
{
    const std::size_t blank = reply.find("\r\n\r\n");
    return blank == std::string::npos ? std::string() : reply.substr(blank + 4);
}

// RFC 9112 7.1: each chunk is its size in hexadecimal on a line, the data and CR LF; size 0 is the last.
std::vector<std::string> chunksOf(const std::string& body)
{
    std::vector<std::string> chunks;
    for (std::size_t at = 0;;) {
        const std::size_t lineEnd = body.find("\r\n", at);
        const std::size_t size =
            lineEnd == std::string::npos ? 0 : std::stoul(body.substr(at, lineEnd - at), nullptr, 16);
        if (size == 0)
            return chunks;
        chunks.push_back(body.substr(lineEnd + 2, size));
        at = lineEnd + 2 + size + 2;
    }
}

// The station service.

using SongReply = StationServiceFixture::SongReply;
using StatusReply = StationServiceFixture::StatusReply;

constexpr const char* kSong = "/cgi-bin/add_song.cgi?version=2&pass=pa%26ss&handle=dj%20sam&title=Jersey%20Girl"
                              "&artist=Tom%20Waits&album=Greatest%20Hits&seconds=300"
                              "&fileName=Tom%20Waits-Jersey%20Girl";
constexpr const char* kSongWrongLogin = "/cgi-bin/add_song.cgi?version=2&pass=pass&handle=dj%20sam&title=Jersey%20Girl"
                                        "&artist=Tom%20Waits&album=Greatest%20Hits&seconds=300&fileName=x";
constexpr const char* kStatus =
    "/cgi-bin/api_station_status.cgi?member_name=dj%20sam&password=pa%26ss&action=listeners";
constexpr const char* kStatusWrongLogin =
    "/cgi-bin/api_station_status.cgi?member_name=dj%20sam&password=pass&action=listeners";

struct StationRow {
    const char* name;
    const char* target;
    Matcher<std::string> body;
    int songsTaken = 0;
    const char* artist = ""; // of the song taken
    const char* title = "";
    SongReply songReply = SongReply::OkLine;
    StatusReply statusReply = StatusReply::Listeners;
};

void PrintTo(const StationRow& row, std::ostream* out)
{
    *out << row.name;
}

class StationService : public ::testing::TestWithParam<StationRow> {};

TEST_P(StationService, AnswersAndCloses)
{
    const StationRow& row = GetParam();
    StationServiceFixture fixture({.user = "dj sam",
                                   .password = "pa&ss",
                                   .listeners = "12",
                                   .songReply = row.songReply,
                                   .statusReply = row.statusReply});

    const std::string reply = fetch(fixture.port(), row.target);

    EXPECT_THAT(reply, StartsWith("HTTP/1.0 200 OK\r\nContent-Type: "));
    EXPECT_THAT(bodyOf(reply), row.body);
    EXPECT_EQ(fixture.songsTaken(), row.songsTaken);
    EXPECT_EQ(fixture.artist(), row.artist);
    EXPECT_EQ(fixture.title(), row.title);
    EXPECT_THAT(fixture.requests(), ::testing::ElementsAre(StartsWith("GET " + std::string(row.target) +
                                                                      " HTTP/1.1\r\nHost: 127.0.0.1\r\n")));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, StationService,
    ::testing::Values(
        StationRow{"TakesTheSong", kSong, Eq("OK\r\n"), 1, "Tom Waits", "Jersey Girl"},
        StationRow{"TakesItWithALowerCaseOk", kSong, Eq("ok\r\n"), 1, "Tom Waits", "Jersey Girl", SongReply::LowerCase},
        StationRow{"TakesItWithoutALineEnd", kSong, Eq("OK"), 1, "Tom Waits", "Jersey Girl", SongReply::NoLineEnd},
        StationRow{"TakesItSayingNothing", kSong, IsEmpty(), 1, "Tom Waits", "Jersey Girl", SongReply::Empty},
        StationRow{"RefusesAWrongLogin", kSongWrongLogin, Eq("Invalid login\r\n")},
        StationRow{"CountsTheListeners", kStatus, HasSubstr("\n<Current_listeners>12</Current_listeners>\n")},
        StationRow{"FailsAWrongLogin", kStatusWrongLogin, Eq("Failed")},
        StationRow{"GivesAnEmptyStatus", kStatus, IsEmpty(), 0, "", "", SongReply::OkLine, StatusReply::Empty},
        StationRow{"GivesAHugeStatus", kStatus,
                   AllOf(SizeIs(Gt(1'000'000)),
                         EndsWith("<Current_listeners>12</Current_listeners>\n</Station_status>\n")),
                   0, "", "", SongReply::OkLine, StatusReply::Huge}),
    [](const auto& info) { return std::string(info.param.name); });

// Shoutcast 2.

constexpr const char* kXmlCounts =
    "<SHOUTCASTSERVER><CURRENTLISTENERS>4</CURRENTLISTENERS><PEAKLISTENERS>6</PEAKLISTENERS><MAXLISTENERS>50"
    "</MAXLISTENERS>";
constexpr const char* kJsonCounts = "{\"currentlisteners\":4,\"peaklisteners\":6,\"maxlisteners\":50,";

Shoutcast2Fixture::Options shoutcast2Options()
{
    return {.password = "pa&ss",
            .sids = {1, 2},
            .stream = {.listeners = 4, .peak = 6, .maxListeners = 50, .title = "Old"}};
}

struct Shoutcast2Row {
    const char* name;
    const char* target;
    Matcher<std::string> reply;
    const char* title1 = "Old"; // the titles of streams 1 and 2 afterwards
    const char* title2 = "Old";
};

void PrintTo(const Shoutcast2Row& row, std::ostream* out)
{
    *out << row.name;
}

class Shoutcast2Service : public ::testing::TestWithParam<Shoutcast2Row> {};

TEST_P(Shoutcast2Service, AnswersAndCloses)
{
    const Shoutcast2Row& row = GetParam();
    Shoutcast2Fixture fixture(shoutcast2Options());
    EXPECT_THAT(fetch(fixture.port(), row.target), row.reply);
    EXPECT_EQ(fixture.title(1), row.title1);
    EXPECT_EQ(fixture.title(2), row.title2);
    EXPECT_THAT(fixture.requests(), ::testing::ElementsAre(StartsWith("GET " + std::string(row.target) + " ")));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, Shoutcast2Service,
    ::testing::Values(
        Shoutcast2Row{"TakesTheSong", "/admin.cgi?sid=2&pass=pa%26ss&mode=updinfo&song=A%20%26%20%3CB%3E",
                      StartsWith("HTTP/1.0 200 OK\r\n"), "Old", "A & <B>"},
        Shoutcast2Row{"TakesItForStreamOneWithoutASid", "/admin.cgi?pass=pa%26ss&mode=updinfo&song=X",
                      StartsWith("HTTP/1.0 200 OK\r\n"), "X"},
        Shoutcast2Row{"RefusesAWrongPassword", "/admin.cgi?sid=1&pass=pass&mode=updinfo&song=X",
                      AllOf(StartsWith("HTTP/1.0 401 "), EndsWith("\r\n\r\nInvalid password\r\n"))},
        Shoutcast2Row{"DoesNotKnowTheStream", "/admin.cgi?sid=3&pass=pa%26ss&mode=updinfo&song=X",
                      StartsWith("HTTP/1.0 404 ")},
        Shoutcast2Row{"ShowsTheStatsInXml", "/stats?sid=2",
                      AllOf(StartsWith("HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n<?xml "),
                            HasSubstr(kXmlCounts), HasSubstr("<SONGTITLE>Old</SONGTITLE>"),
                            HasSubstr("<SERVERTITLE>Trackvane Test Stream 2</SERVERTITLE>"),
                            HasSubstr("<STREAMSTATUS>1</STREAMSTATUS>"), HasSubstr("<BITRATE>128</BITRATE>"),
                            EndsWith("</SHOUTCASTSERVER>\n"))},
        Shoutcast2Row{"ShowsTheStatsInJson", "/stats?sid=1&json=1",
                      AllOf(StartsWith("HTTP/1.0 200 OK\r\nContent-Type: application/json"),
                            HasSubstr(std::string("\r\n\r\n") + kJsonCounts), HasSubstr(",\"songtitle\":\"Old\","),
                            HasSubstr(",\"servertitle\":\"Trackvane Test Stream 1\","), EndsWith("}"))},
        Shoutcast2Row{"HasNoStatsOfAStreamItDoesNotHave", "/stats?sid=3", StartsWith("HTTP/1.0 404 ")},
        Shoutcast2Row{"TakesASidOfDigitsOnly", "/stats?sid=1x", StartsWith("HTTP/1.0 404 ")},
        Shoutcast2Row{"HasNothingElse", "/index.html", StartsWith("HTTP/1.0 404 ")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Shoutcast2StandIn, ShowsTheTakenTitleEscapedInEachForm)
{
    Shoutcast2Fixture fixture(shoutcast2Options());
    fetch(fixture.port(), "/admin.cgi?sid=1&pass=pa%26ss&mode=updinfo&song=%3CA%20%26%20%22B%22%3E%5C%09");

    EXPECT_THAT(fetch(fixture.port(), "/stats?sid=1"), HasSubstr("<SONGTITLE>&lt;A &amp; \"B\"&gt;\\\t</SONGTITLE>"));
    EXPECT_THAT(fetch(fixture.port(), "/stats?sid=1&json=1"), HasSubstr(R"("songtitle":"<A & \"B\">\\\u0009")"));
}

TEST(Shoutcast2StandIn, TakesTheBehavioursOfTheOtherStandIns)
{
    Shoutcast2Fixture fixture(shoutcast2Options());
    fixture.setBehaviour(Shoutcast2Fixture::Behaviour::Silent);
    Client client(fixture.port(), "/stats?sid=1");
    EXPECT_TRUE(client.staysOpenAndQuietFor(300));
    EXPECT_THAT(fixture.requests(), SizeIs(1));
}

// The album-art service.

using Behaviour = AlbumArtFixture::Behaviour;

constexpr const char* kSearch = "/onca/xml3?locale=uk&t=ronantyh-62&dev-t=4QKWT8NZR2MVBXDHL7CP"
                                "&ArtistSearch=tom%20waits&TitleSearch=DOWNTOWN%20TRAIN"
                                "&mode=music&type=lite&page=1&f=xml";

AlbumArtFixture::Options albumArtOptions(Behaviour behaviour)
{
    return {.catalog = {{.artist = "Tom Waits", .title = "Jersey Girl", .album = "Heartattack & Vine"},
                        {.artist = "Tom Waits", .title = "Downtown Train", .album = "Rain Dogs"},
                        {.artist = "Nick Drake", .title = "Pink Moon", .album = "Pink Moon", .medium = false},
                        {.artist = "Low", .title = "Words", .album = "Low", .smallUrl = "javascript:alert(\"x\") x"}},
            .behaviour = behaviour,
            .location = "https://127.0.0.1/secure"};
}

struct AlbumArtRow {
    const char* name;
    const char* target;
    Matcher<std::string> reply;
    int searches = 1;
    Behaviour behaviour = Behaviour::Answer;
};

void PrintTo(const AlbumArtRow& row, std::ostream* out)
{
    *out << row.name;
}

class AlbumArtService : public ::testing::TestWithParam<AlbumArtRow> {};

TEST_P(AlbumArtService, AnswersAndCloses)
{
    const AlbumArtRow& row = GetParam();
    AlbumArtFixture fixture(albumArtOptions(row.behaviour));
    EXPECT_THAT(fetch(fixture.port(), row.target), row.reply);
    EXPECT_EQ(fixture.searches(), row.searches);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, AlbumArtService,
    ::testing::Values(
        AlbumArtRow{"FindsTheSong", kSearch,
                    AllOf(StartsWith("HTTP/1.1 200 OK\r\n"), HasSubstr("\n<ProductName>Rain Dogs</ProductName>\n"),
                          HasSubstr("/exec/obidos/ASIN/B000RAINDOGS/ref=nosim/trackvane-21?dev-t=4QKWT8NZR2MVBXDHL7CP"
                                    "%26camp=2025%26link_code=xm2\">\n"),
                          HasSubstr("/images/RAINDOGS.THUMBZZZ.jpg</ImageUrlSmall>"),
                          HasSubstr("/images/RAINDOGS.MZZZZZZZ.jpg</ImageUrlMedium>"),
                          HasSubstr("/images/RAINDOGS.LZZZZZZZ.jpg</ImageUrlLarge>"))},
        AlbumArtRow{"FindsNothing",
                    "/onca/xml3?&t=ronantyh-62&dev-t=4QKWT8NZR2MVBXDHL7CP&ArtistSearch=Tom%20Waits"
                    "&TitleSearch=Closing%20Time&mode=music&type=lite&page=1&f=xml",
                    AllOf(HasSubstr("There are no exact matches for the search."), Not(HasSubstr("<Details")))},
        AlbumArtRow{"FindsTheArtistsFirstSongWithoutATitle",
                    "/onca/xml3?&t=ronantyh-62&dev-t=4QKWT8NZR2MVBXDHL7CP&ArtistSearch=Tom%20Waits"
                    "&mode=music&type=lite&page=1&f=xml",
                    HasSubstr("<ProductName>Heartattack &amp; Vine</ProductName>")},
        AlbumArtRow{"LeavesOutAMissingPicture",
                    "/onca/xml3?ArtistSearch=Nick%20Drake&TitleSearch=Pink%20Moon&mode=music&type=lite&page=1&f=xml",
                    AllOf(HasSubstr("</ImageUrlSmall>"), Not(HasSubstr("ImageUrlMedium")),
                          HasSubstr("</ImageUrlLarge>"))},
        AlbumArtRow{"SendsAnAddressVerbatim",
                    "/onca/xml3?ArtistSearch=Low&TitleSearch=Words&mode=music&type=lite&page=1&f=xml",
                    HasSubstr("<ImageUrlSmall>javascript:alert(\"x\") x</ImageUrlSmall>")},
        AlbumArtRow{"ServesAPicture", "/images/RAINDOGS.MZZZZZZZ.jpg",
                    AllOf(StartsWith("HTTP/1.1 200 OK\r\n"), HasSubstr("\r\nContent-Type: image/gif\r\n"),
                          HasSubstr("\r\n\r\nGIF89a\x08"), EndsWith(";")),
                    0},
        AlbumArtRow{"RedirectsToTheLocationGiven", kSearch,
                    AllOf(StartsWith("HTTP/1.1 302 MovedTemporarily\r\n"),
                          EndsWith("\r\nContent-Length: 0\r\nLocation: https://127.0.0.1/secure\r\n\r\n")),
                    0, Behaviour::RedirectTo},
        AlbumArtRow{"StopsInTheMiddleOfTheDocument", kSearch,
                    AllOf(HasSubstr("\r\n\r\n<?xml"), Not(HasSubstr("</ProductInfo>"))), 1, Behaviour::Truncated},
        AlbumArtRow{"SendsBinaryBytes", kSearch,
                    AllOf(HasSubstr("\r\nContent-Type: application/octet-stream\r\n"), SizeIs(Gt(5'000'000))), 1,
                    Behaviour::Binary}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlbumArtRedirect, SendsTheSearchOnToTheSameQueryWhichAnswers)
{
    AlbumArtFixture fixture(albumArtOptions(Behaviour::Redirect));
    const std::string query = std::string(kSearch).substr(std::string_view("/onca/xml3").size());
    const std::string moved = "/redirected/onca/xml3" + query;

    EXPECT_THAT(fetch(fixture.port(), kSearch),
                AllOf(StartsWith("HTTP/1.1 302 MovedTemporarily\r\nServer: "),
                      EndsWith("\r\nLocation: http://127.0.0.1:" + std::to_string(fixture.port()) + moved +
                               "\r\n\r\n")));
    EXPECT_THAT(fetch(fixture.port(), moved), HasSubstr("<ProductName>Rain Dogs</ProductName>"));
    EXPECT_EQ(fixture.searches(), 1);
}

TEST(AlbumArtChunked, EndsWithTheLastChunkAndLeavesTheClosingToTheClient)
{
    AlbumArtFixture fixture(albumArtOptions(Behaviour::Chunked));
    Client client(fixture.port(), kSearch);

    const std::string reply = client.reply("\r\n0\r\n\r\n");

    EXPECT_THAT(reply, AllOf(HasSubstr("\r\nTransfer-Encoding: chunked\r\n"), EndsWith("\r\n0\r\n\r\n")));
    const std::vector<std::string> chunks = chunksOf(bodyOf(reply));
    EXPECT_THAT(chunks, SizeIs(Gt(1)));
    EXPECT_THAT(std::accumulate(chunks.begin(), chunks.end(), std::string()),
                AllOf(HasSubstr("<ProductName>Rain Dogs</ProductName>"), EndsWith("</ProductInfo>\n")));
    EXPECT_TRUE(client.staysOpenAndQuietFor(300));
}

} // namespace
} // namespace tv::test
