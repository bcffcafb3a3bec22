#include "net_window.h"

#include "shoutcast2_fixture.h"
#include "shoutcast_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <ostream>

namespace tv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* kHost = "127.0.0.3";

std::string firstLine(const std::string& request)
{
    return request.substr(0, request.find("\r\n"));
}

const std::string kMetadataTaken = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n<?xml version=\"1.0\"?>\n"
                                   "<iceresponse><message>Metadata update successful</message>"
                                   "<return>1</return></iceresponse>\n";

std::string icecastStatus(const std::string& mount, const std::string& title)
{
    return "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n"
           "{\"icestats\":{\"admin\":\"icemaster@localhost\",\"source\":{\"listenurl\":\"http://127.0.0.3:8000" +
           mount + "\",\"listeners\":3,\"listener_peak\":5,\"title\":\"" + title + "\"}}}";
}

// The old server's status page, showing the song.
std::string statusPage(const std::string& song)
{
    ShoutcastStatus status;
    status.song = song;
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + shoutcastStatusPage(status);
}

std::string shoutcast2Stats(const std::string& title)
{
    Shoutcast2Stream stream;
    stream.title = title;
    return "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n" + shoutcast2StatsXml(1, stream);
}

// Server 1 on the fake network, its kind and what the kind needs as stored
// settings, each turn run to its end.
class StreamServerTest : public ::testing::Test, public NetWindow {
protected:
    StreamServerTest()
    {
        platform.network.listen(kHost, 8000, peer);
        setRow(0, "http://127.0.0.3:8000", "pw");
    }

    void setKind(const std::string& kind, int i = 0) { window.settings.SaveSetting("ServerKind" + std::to_string(i), kind); }
    void set(const std::string& name, const std::string& value, int i = 0)
    {
        window.settings.SaveSetting(name + std::to_string(i), value);
    }

    std::vector<std::string> requestLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& request : peer.requests)
            lines.push_back(firstLine(request));
        return lines;
    }

    ScriptedPeer peer;
};

TEST_F(StreamServerTest, StoredSettingsWithoutAKindKeepToTheOldServer)
{
    const ServerRow row = servers.row(0);
    EXPECT_EQ(row.kind, ServerKind::Shoutcast1);
    EXPECT_EQ(row.mount, "/stream");
    EXPECT_EQ(row.user, "source");
    EXPECT_EQ(row.sid, "1");
    EXPECT_EQ(row.charset, "log");

    set("ServerKind", "nonsense");
    EXPECT_EQ(servers.row(0).kind, ServerKind::Shoutcast1);
    set("ServerKind", "IceCast2");
    EXPECT_EQ(servers.row(0).kind, ServerKind::Icecast2);
}

TEST_F(StreamServerTest, TheRowsSettingsButtonShowsAndStoresTheRowsSettings)
{
    set("ServerKind", "shoutcast2", 2);
    set("ServerSid", "4", 2);
    platform.rowDialog.choices.push_back(ServerRowSettings{"icecast2", "/live", "dj", "4", "utf-8"});
    platform.rowDialog.choices.push_back(std::nullopt);

    window.ui.cmdServerSettings[2].click();
    window.ui.cmdServerSettings[2].click(); // and Cancel leaves them be

    ASSERT_EQ(platform.rowDialog.shown.size(), 2u);
    EXPECT_EQ(platform.rowDialog.shown[0].first, 2);
    EXPECT_EQ(platform.rowDialog.shown[0].second,
              (ServerRowSettings{"shoutcast2", "/stream", "source", "4", "log"}));
    const ServerRow row = servers.row(2);
    EXPECT_EQ(row.kind, ServerKind::Icecast2);
    EXPECT_EQ(row.mount, "/live");
    EXPECT_EQ(row.user, "dj");
    EXPECT_EQ(row.charset, "utf-8");
    EXPECT_EQ(servers.row(0).kind, ServerKind::Shoutcast1);
}

TEST_F(StreamServerTest, Shoutcast2TakesTheSongForItsStreamAndShowsItsFigures)
{
    setKind("shoutcast2");
    set("ServerSid", "2");
    peer.answer("HTTP/1.0 200 OK\r\n\r\n");
    peer.answer(shoutcast2Stats("A - B"));

    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Succeeded);

    EXPECT_THAT(requestLines(), ElementsAre("GET /admin.cgi?sid=2&pass=pw&mode=updinfo&song=A%20%2D%20B HTTP/1.1",
                                            "GET /stats?sid=2 HTTP/1.1"));
    EXPECT_THAT(peer.requests[0], Not(HasSubstr("Authorization:")));
    EXPECT_EQ(window.ui.panel(1).caption(), "Stream 1: 3/32 Peak: 5");
    EXPECT_TRUE(logged.has("Server 127.0.0.3 updated with: A - B"));
}

TEST_F(StreamServerTest, Shoutcast2StatisticsWithoutTheSongShowTheStreamDown)
{
    setKind("shoutcast2");
    peer.answer("HTTP/1.0 200 OK\r\n\r\n");
    peer.answer(shoutcast2Stats("Older - Song"));

    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Failed);

    EXPECT_EQ(window.ui.panel(1).caption(), "!! Stream Down !!");
    EXPECT_TRUE(logged.has("Server1**Upload Not Successful!**"));
    EXPECT_TRUE(logged.has("Server1: the server shows another title: Older - Song"));
    EXPECT_EQ(platform.desktop.windowIcon(), (folder.path() / "icons/MISC02.ICO").string());
}

TEST_F(StreamServerTest, Shoutcast2RefusingTheUpdateIsToldInItsWords)
{
    setKind("shoutcast2");
    peer.answer("HTTP/1.0 403 Forbidden\r\n\r\n");
    peer.answer(shoutcast2Stats("Older - Song"));

    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Failed);

    EXPECT_TRUE(logged.has("Server1: the server answered: HTTP/1.0 403 Forbidden"));
}

TEST_F(StreamServerTest, IcecastLogsInToItsMountAndReadsTheMountsFigures)
{
    setKind("icecast2");
    set("ServerMount", "live");
    set("ServerUser", "admin");
    peer.answer(kMetadataTaken);
    peer.answer(icecastStatus("/live", "A - B"));

    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Succeeded);

    EXPECT_THAT(requestLines(),
                ElementsAre("GET /admin/metadata?mount=%2Flive&mode=updinfo&song=A%20%2D%20B&charset=UTF-8 HTTP/1.1",
                            "GET /status-json.xsl HTTP/1.1"));
    EXPECT_THAT(peer.requests[0], HasSubstr("\r\nAuthorization: Basic YWRtaW46cHc=\r\n")); // admin:pw
    EXPECT_THAT(peer.requests[1], Not(HasSubstr("Authorization:")));
    EXPECT_EQ(window.ui.panel(1).caption(), "Stream 1: 3/- Peak: 5");
    EXPECT_TRUE(logged.has("Server 127.0.0.3 updated with: A - B"));
}

struct IcecastReplyCase {
    const char* name;
    std::string metadataReply;
    std::string statusReply;
    ServerOutcome outcome;
    const char* panel;
    const char* reason; // logged after "Upload Not Successful!" for a song not taken

    friend void PrintTo(const IcecastReplyCase& c, std::ostream* os) { *os << c.name; }
};

class IcecastReplyTest : public StreamServerTest, public ::testing::WithParamInterface<IcecastReplyCase> {};

TEST_P(IcecastReplyTest, TheAnswerToTheUpdateDecides)
{
    const IcecastReplyCase& c = GetParam();
    setKind("icecast2");
    peer.answer(c.metadataReply);
    peer.answer(c.statusReply);

    EXPECT_EQ(serve(0, "A - B"), c.outcome);

    EXPECT_EQ(window.ui.panel(1).caption(), c.panel);
    if (c.outcome == ServerOutcome::Failed) {
        EXPECT_EQ(peer.requests.size(), 1u); // no figures are read for a song not taken
        EXPECT_EQ(platform.desktop.windowIcon(), (folder.path() / "icons/MISC02.ICO").string());
        const std::size_t notTaken = logged.indexOf("Server1**Upload Not Successful!**");
        ASSERT_LT(notTaken, logged.lines().size());
        ASSERT_LT(notTaken + 1, logged.lines().size());
        EXPECT_EQ(logged.lines()[notTaken + 1], std::string("Server1: ") + c.reason);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, IcecastReplyTest,
    ::testing::Values(
        IcecastReplyCase{"Taken", kMetadataTaken, icecastStatus("/stream", "A - B"), ServerOutcome::Succeeded,
                         "Stream 1: 3/- Peak: 5", ""},
        IcecastReplyCase{"TakenButTheTitleNotYetShown", kMetadataTaken, icecastStatus("/stream", "Older - Song"),
                         ServerOutcome::Succeeded, "Stream 1: 3/- Peak: 5", ""},
        IcecastReplyCase{"TakenButTheMountNotListed", kMetadataTaken, icecastStatus("/other", "A - B"),
                         ServerOutcome::Succeeded, "Stream 1: updated", ""},
        IcecastReplyCase{"WrongLogin", "HTTP/1.0 401 Authentication Required\r\n\r\n", "", ServerOutcome::Failed,
                         "Stream 1: login refused (401)", "login refused (401)"},
        IcecastReplyCase{"NoSourceOnTheMount", "HTTP/1.0 400 Bad Request\r\n\r\nSource does not exist", "",
                         ServerOutcome::Failed, "Stream 1: no source on /stream (400)", "no source on /stream (400)"},
        IcecastReplyCase{"AnOldServersPage", "HTTP/1.0 200 OK\r\n\r\n<html>OK</html>", "", ServerOutcome::Failed,
                         "!! Stream Down !!", "the server answered: HTTP/1.0 200 OK"},
        IcecastReplyCase{"ARefusal", "HTTP/1.0 403 Forbidden\r\n\r\n", "", ServerOutcome::Failed,
                         "!! Stream Down !!", "the server answered: HTTP/1.0 403 Forbidden"},
        IcecastReplyCase{"NoAnswer", "", "", ServerOutcome::Failed, "!! Stream Down !!",
                         "the server closed the connection without an answer"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CharactersCase {
    const char* name;
    const char* kind;
    const char* charset;
    const char* logText;
    const char* sentSong; // as encoded in the request
};

class CharactersTest : public StreamServerTest, public ::testing::WithParamInterface<CharactersCase> {};

TEST_P(CharactersTest, TheSongGoesOutInTheCharactersOfTheRowsServer)
{
    const CharactersCase& c = GetParam();
    setKind(c.kind);
    set("ServerCharset", c.charset);
    peer.answer("HTTP/1.0 200 OK\r\n\r\n");

    serve(0, c.logText);

    ASSERT_FALSE(peer.requests.empty());
    const std::string line = firstLine(peer.requests[0]);
    EXPECT_THAT(line, HasSubstr("&song=" + std::string(c.sentSong) + (std::string(c.kind) == "icecast2" ? "&" : " ")))
        << line;
}

// "Café" as a Windows-1252 log holds it, and as a UTF-8 log does.
constexpr const char* kCafe1252 = "Caf\xE9";
constexpr const char* kCafeUtf8 = "Caf\xC3\xA9";

INSTANTIATE_TEST_SUITE_P(
    Rows, CharactersTest,
    ::testing::Values(CharactersCase{"Shoutcast1AsTheLogHoldsIt1252", "shoutcast1", "log", kCafe1252, "Caf%E9"},
                      CharactersCase{"Shoutcast1AsTheLogHoldsItUtf8", "shoutcast1", "log", kCafeUtf8, "Caf%C3%A9"},
                      CharactersCase{"Shoutcast1InUtf8From1252", "shoutcast1", "utf-8", kCafe1252, "Caf%C3%A9"},
                      CharactersCase{"Shoutcast1In1252FromUtf8", "shoutcast1", "windows-1252", kCafeUtf8, "Caf%E9"},
                      CharactersCase{"Shoutcast2In1252From1252", "shoutcast2", "windows-1252", kCafe1252, "Caf%E9"},
                      CharactersCase{"Shoutcast2InUtf8FromUtf8", "shoutcast2", "utf-8", kCafeUtf8, "Caf%C3%A9"},
                      CharactersCase{"IcecastAlwaysUtf8From1252", "icecast2", "windows-1252", kCafe1252, "Caf%C3%A9"},
                      CharactersCase{"IcecastAlwaysUtf8FromUtf8", "icecast2", "log", kCafeUtf8, "Caf%C3%A9"},
                      CharactersCase{"NoWindows1252Letter", "shoutcast1", "windows-1252", "\xE2\x98\x85 Star",
                                     "%3F%20Star"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamServerTest, ASongSentIn1252IsFoundInShoutcast2sUtf8Title)
{
    setKind("shoutcast2");
    set("ServerCharset", "windows-1252");
    peer.answer("HTTP/1.0 200 OK\r\n\r\n");
    peer.answer(shoutcast2Stats(kCafeUtf8));

    EXPECT_EQ(serve(0, kCafe1252), ServerOutcome::Succeeded);
}

struct BadRowCase {
    const char* name;
    const char* kind;
    const char* setting;
    const char* value;
    const char* error;

    friend void PrintTo(const BadRowCase& c, std::ostream* os) { *os << c.name; }
};

class BadRowTest : public StreamServerTest, public ::testing::WithParamInterface<BadRowCase> {};

TEST_P(BadRowTest, IsReportedAndSendsNothing)
{
    const BadRowCase& c = GetParam();
    setKind(c.kind);
    set(c.setting, c.value);

    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Failed);

    EXPECT_THAT(peer.requests, IsEmpty());
    EXPECT_EQ(servers.errorText(0), std::string("Error-Server1 ") + c.error);
    EXPECT_TRUE(logged.has("          Check: http://127.0.0.3:8000"));
    EXPECT_EQ(window.ui.panel(1).caption(), "!! Stream Down !!");
}

constexpr const char* kSidError = "The stream id must be a whole number from 1 up";

INSTANTIATE_TEST_SUITE_P(
    Settings, BadRowTest,
    ::testing::Values(BadRowCase{"StreamIdZero", "shoutcast2", "ServerSid", "0", kSidError},
                      BadRowCase{"StreamIdWord", "shoutcast2", "ServerSid", "one", kSidError},
                      BadRowCase{"StreamIdWithMore", "shoutcast2", "ServerSid", "1&pass=x", kSidError},
                      BadRowCase{"StreamIdTooBig", "shoutcast2", "ServerSid", "99999999999", kSidError},
                      BadRowCase{"UserWithAColon", "icecast2", "ServerUser", "ad:min",
                                 "A user name holding \":\" cannot log in"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamServerTest, SongsThatComeDuringATurnWaitAndTheNewestWins)
{
    peer.script.push_back({ScriptedPeer::Exchange::Kind::Answer, {"HTTP/1.0 200 OK\r\n\r\n"}, true, 500});
    peer.answer(statusPage("First - Song"));
    peer.answer("HTTP/1.0 200 OK\r\n\r\n");
    peer.answer(statusPage("Third - Song"));

    servers.UpdateStreamingServer(0, "First - Song");
    platform.loop.runFor(100);
    servers.UpdateStreamingServer(0, "Second - Song");
    servers.UpdateStreamingServer(0, "Third - Song");
    servers.UpdateStreamingServer(0, "Third - Song"); // the waiting song again: still one turn
    platform.loop.runUntil([this] { return !servers.busy(); });

    EXPECT_THAT(requestLines(), ElementsAre(HasSubstr("song=First"), HasSubstr("pass=pw HTTP"),
                                            HasSubstr("song=Third"), HasSubstr("pass=pw HTTP")));
    EXPECT_EQ(servers.lastOutcome(0), ServerOutcome::Succeeded);
}

TEST_F(StreamServerTest, TheSongOfTheRunningTurnDoesNotWaitBehindItself)
{
    peer.script.push_back({ScriptedPeer::Exchange::Kind::Answer, {"HTTP/1.0 200 OK\r\n\r\n"}, true, 500});
    peer.answer(statusPage("First - Song"));

    servers.UpdateStreamingServer(0, "First - Song");
    platform.loop.runFor(100);
    servers.UpdateStreamingServer(0, "Second - Song");
    servers.UpdateStreamingServer(0, "First - Song"); // back to what is being sent: nothing waits
    platform.loop.runUntil([this] { return !servers.busy(); });

    EXPECT_EQ(peer.requests.size(), 2u);
}

TEST_F(StreamServerTest, ASilentServerDelaysNoOtherRow)
{
    ScriptedPeer silent;
    silent.stayQuiet().stayQuiet();
    platform.network.listen("127.0.0.4", 8000, silent);
    setRow(3, "http://127.0.0.4:8000", "pw");
    std::array<ScriptedPeer, 2> quick;
    for (int i = 1; i <= 2; ++i) {
        platform.network.listen(kHost, 8000 + i, quick.at(i - 1));
        setRow(i, "http://127.0.0.3:" + std::to_string(8000 + i), "pw");
    }

    servers.setServerTimeOut(30);
    for (int song = 1; song <= 5; ++song) {
        const std::string text = "Artist - Song " + std::to_string(song);
        peer.answer("HTTP/1.0 200 OK\r\n\r\n").answer(statusPage(text));
        for (ScriptedPeer& other : quick)
            other.answer("HTTP/1.0 200 OK\r\n\r\n").answer(statusPage(text));
        const std::int64_t start = nowMs();
        for (int i = 0; i < kServerCount; ++i)
            servers.UpdateStreamingServer(i, text);

        // The three answering rows all sit on 127.0.0.3.
        const std::string updated = "Server 127.0.0.3 updated with: " + text;
        EXPECT_TRUE(platform.loop.runUntil(
            [&] { return logged.count(updated) == 3; }, 1000))
            << "song " << song;
        EXPECT_LT(nowMs() - start, 1000) << "song " << song;
        platform.loop.runFor(5000); // the next song, five seconds later
    }
    EXPECT_TRUE(servers.busy()); // server 4 still waits for its answer
}

} // namespace
} // namespace tv::test
