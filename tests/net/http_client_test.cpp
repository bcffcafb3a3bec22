#include "net_window.h"

#include "net/http_message.h"
#include "shell/failure.h"

#include <gtest/gtest.h>

namespace tv::test {
namespace {

constexpr const char* kHost = "127.0.0.3";
constexpr int kPort = 8000;

// The callers of the shared socket, as the station service and the shop's album-art service name themselves.
const HttpCaller kStationService{.name = "Live365 Server", .errorName = "Live 365 Server", .namesHost = true};
const HttpCaller kShop{.name = "Amazon", .namesHost = true, .endsAtLastChunkLine = true};

class HttpClientTest : public ::testing::Test, public NetWindow {
protected:
    void SetUp() override { platform.network.listen(kHost, kPort, peer); }

    void aim(const std::string& host = kHost, int port = kPort, const std::string& path = "admin.cgi?pass=pw",
             HttpCaller caller = {})
    {
        http.prepare(std::move(caller), host, port, path);
    }

    ScriptedPeer peer;
};

TEST_F(HttpClientTest, GetSendsTheRequestAndReturnsTheReplyWhenTheServerCloses)
{
    peer.answer("HTTP/1.0 200 OK\r\n\r\n<html>page</html>");
    aim();
    EXPECT_EQ(http.HttpGet(), "HTTP/1.0 200 OK\r\n\r\n<html>page</html>");
    ASSERT_EQ(peer.requests.size(), 1u);
    EXPECT_EQ(peer.requests[0], requestText(http.request()));
    EXPECT_EQ(httpSocket().remotePort(), kPort);
    EXPECT_EQ(httpSocket().state(), platform::SocketClosed);
    EXPECT_EQ(logged.lines(), (std::vector<std::string>{"Connected to: 127.0.0.3 (Port: 8000)",
                                                        "Receiving data from Shoutcast Server",
                                                        "Connection with 127.0.0.3 closed."}));
}

TEST_F(HttpClientTest, GetCollectsEveryArrivalInOrder)
{
    peer.script.push_back({ScriptedPeer::Exchange::Kind::Answer, {"HTTP/1.0 200 OK\r\n", "\r\nab", "cd"}, true, 5});
    aim();
    EXPECT_EQ(http.HttpGet(), "HTTP/1.0 200 OK\r\n\r\nabcd");
    EXPECT_EQ(logged.count("Receiving data from Shoutcast Server"), 3u);
}

TEST_F(HttpClientTest, SendLeavesTheReplyToItsCallerAndReturnsNoErrorWhenAllWentWell)
{
    peer.answer("HTTP/1.0 200 OK\r\n\r\nok");
    aim();
    http.request().Reply = "earlier ";
    EXPECT_EQ(http.HttpSend(), "");
    EXPECT_EQ(http.request().Reply, "earlier HTTP/1.0 200 OK\r\n\r\nok");
}

struct TimeOutRow {
    bool send;
    std::int32_t seconds;
};

void PrintTo(const TimeOutRow& row, std::ostream* out)
{
    *out << (row.send ? "HttpSend " : "HttpGet ") << row.seconds << " s";
}

class HttpTimeOut : public HttpClientTest, public ::testing::WithParamInterface<TimeOutRow> {};

TEST_P(HttpTimeOut, ASilentServerCostsJustOverTheTimeOut)
{
    const TimeOutRow& row = GetParam();
    window.serverTimeOut.set(row.seconds);
    peer.script.push_back({ScriptedPeer::Exchange::Kind::Answer, {"HTTP/1.1 200 OK\r\n\r\npartial"}, false, 1});
    aim();
    const std::int64_t start = nowMs();
    const std::string result = row.send ? http.HttpSend() : http.HttpGet();
    const std::int64_t elapsed = nowMs() - start;

    EXPECT_GT(elapsed, row.seconds * 1000);
    EXPECT_LE(elapsed, row.seconds * 1000 + 100);
    EXPECT_EQ(httpSocket().state(), platform::SocketClosed);
    EXPECT_EQ(result, row.send ? "TimeOut" : "HTTP/1.1 200 OK\r\n\r\npartial");
    EXPECT_EQ(logged.has("TIMED OUT!!"), !row.send);
    EXPECT_TRUE(http.request().TimedOut);
}

INSTANTIATE_TEST_SUITE_P(Waits, HttpTimeOut,
                         ::testing::Values(TimeOutRow{false, 30}, TimeOutRow{true, 30}, TimeOutRow{false, 1},
                                           TimeOutRow{true, 1}, TimeOutRow{false, 2}));

TEST_F(HttpClientTest, ATimeOutAcrossMidnightIsNoFalseAlarm)
{
    platform.clock.advanceTo({2026, 12, 12, 23, 59, 59});
    peer.script.push_back({ScriptedPeer::Exchange::Kind::Answer, {"HTTP/1.0 200 OK\r\n\r\n"}, true, 3000});
    aim();
    EXPECT_EQ(http.HttpGet(), "HTTP/1.0 200 OK\r\n\r\n");
    EXPECT_FALSE(logged.has("TIMED OUT!!"));
    EXPECT_FALSE(http.request().TimedOut);
}

TEST_F(HttpClientTest, ARefusedPortEndsTheRequestAtOnce)
{
    aim(kHost, 9);
    const std::int64_t start = nowMs();
    EXPECT_EQ(http.HttpSend(), "Connection is forcefully rejected");
    EXPECT_LT(nowMs() - start, 100);
    EXPECT_EQ(logged.lines(),
              (std::vector<std::string>{"Error with Shoutcast Server", "Connection is forcefully rejected"}));

    aim(kHost, 9);
    EXPECT_EQ(http.HttpGet(), "");
    EXPECT_LT(nowMs() - start, 200);
    EXPECT_FALSE(logged.has("TIMED OUT!!"));
}

TEST_F(HttpClientTest, ErrorsAreLoggedUnderTheStationServiceOrTheStreamingServer)
{
    aim("127.0.0.1", 4365, "p", kStationService);
    http.HttpGet();
    aim("127.0.0.1", 4366, "p", kShop);
    http.HttpGet();
    EXPECT_EQ(logged.lines(),
              (std::vector<std::string>{"Error with Live 365 Server", "Connection is forcefully rejected",
                                        "Error with Shoutcast Server", "Connection is forcefully rejected"}));
}

TEST_F(HttpClientTest, AnErrorDuringTheReplyEndsTheWaitWithWhatHadArrived)
{
    peer.script.push_back({ScriptedPeer::Exchange::Kind::Answer, {"HTTP/1.0 200 OK\r\n\r\nhalf"}, false, 1});
    platform.loop.post([this] { httpSocket().peerError(10054, "Connection is reset by remote side", 0); }, 20);
    aim();
    const std::int64_t start = nowMs();
    EXPECT_EQ(http.HttpGet(), "HTTP/1.0 200 OK\r\n\r\nhalf");
    EXPECT_LT(nowMs() - start, 100);
    EXPECT_EQ(http.request().LastError, "Connection is reset by remote side");
    EXPECT_EQ(httpSocket().state(), platform::SocketClosed);
    EXPECT_TRUE(logged.has("Error with Shoutcast Server"));
}

TEST_F(HttpClientTest, AWholeReplyEndsTheWaitWhileTheServerKeepsTheConnection)
{
    peer.script.push_back({ScriptedPeer::Exchange::Kind::Answer,
                           {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234", "56789"}, false, 1});
    peer.script.push_back({ScriptedPeer::Exchange::Kind::Answer,
                           {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", "0\r\n\r\n"}, false,
                           1});
    aim();
    const std::int64_t start = nowMs();
    EXPECT_EQ(http.HttpGet(), "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789");
    EXPECT_EQ(http.HttpGet(), "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
    EXPECT_LT(nowMs() - start, 100);
    EXPECT_FALSE(logged.has("TIMED OUT!!"));
    EXPECT_FALSE(logged.has("Connection with 127.0.0.3 closed."));
}

struct AmazonRow {
    std::string arrival;
    bool endsAtOnce;
};

void PrintTo(const AmazonRow& row, std::ostream* out)
{
    *out << ::testing::PrintToString(row.arrival);
}

class AmazonEndMarker : public HttpClientTest, public ::testing::WithParamInterface<AmazonRow> {};

TEST_P(AmazonEndMarker, ALineOfJustZeroEndsTheAlbumArtReply)
{
    platform.network.listen("127.0.0.1", 4366, peer);
    peer.script.push_back({ScriptedPeer::Exchange::Kind::Answer,
                           {"HTTP/1.1 200 OK\r\nTransfer-Encoding: x\r\n\r\n4\r\n<a/>\r\n", GetParam().arrival},
                           false, 1});
    aim("127.0.0.1", 4366, "onca/xml3", kShop);
    const std::int64_t start = nowMs();
    http.HttpGet();
    EXPECT_EQ(nowMs() - start < 1000, GetParam().endsAtOnce);
    EXPECT_TRUE(logged.has("Receiving data from Amazon"));
    ASSERT_EQ(peer.requests.size(), 1u);
    EXPECT_NE(peer.requests[0].find("Host: 127.0.0.1:4366\r\nConnection: Keep -Alive\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Lines, AmazonEndMarker,
                         ::testing::Values(AmazonRow{"0\r\n\r\n", true}, AmazonRow{"0", true},
                                           AmazonRow{"00\r\n\r\n", false}, AmazonRow{" 0\r\n\r\n", false}));

TEST_F(HttpClientTest, TheStationServiceHasItsOwnArrivalLine)
{
    platform.network.listen("127.0.0.1", 4365, peer);
    peer.answer("HTTP/1.0 200 OK\r\n\r\nOK");
    aim("127.0.0.1", 4365, "cgi-bin/add_song.cgi", kStationService);
    http.HttpGet();
    EXPECT_TRUE(logged.has("Receiving data from Live365 Server"));
}

TEST_F(HttpClientTest, ANestedCallOfTheSameOperationReturnsEmptyAtOnce)
{
    peer.script.push_back({ScriptedPeer::Exchange::Kind::Answer, {"HTTP/1.0 200 OK\r\n\r\nouter"}, true, 200});
    peer.script.push_back({ScriptedPeer::Exchange::Kind::Answer, {"HTTP/1.0 200 OK\r\n\r\nouter"}, true, 200});
    std::string nestedGet = "unset";
    std::string nestedSend = "unset";
    platform.loop.post([&] { nestedGet = http.HttpGet(); }, 50);
    aim();
    EXPECT_EQ(http.HttpGet(), "HTTP/1.0 200 OK\r\n\r\nouter");
    platform.loop.post([&] { nestedSend = http.HttpSend(); }, 50);
    http.HttpSend();
    EXPECT_EQ(nestedGet, "");
    EXPECT_EQ(nestedSend, "");
    EXPECT_EQ(peer.requests.size(), 2u);
}

TEST_F(HttpClientTest, APortTheSocketRefusesFailsTheCallerAndReleasesTheGuard)
{
    for (const int port : {0, 65536, -1}) {
        aim(kHost, port);
        try {
            http.HttpGet();
            FAIL() << "no failure for port " << port;
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number(), 380);
        }
        EXPECT_THROW(http.HttpSend(), Failure);
    }
    peer.answer("HTTP/1.0 200 OK\r\n\r\nstill works");
    aim();
    EXPECT_EQ(http.HttpGet(), "HTTP/1.0 200 OK\r\n\r\nstill works");
}

TEST_F(HttpClientTest, QuittingEndsTheWaitAtOnce)
{
    peer.stayQuiet();
    platform.loop.post([this] { window.waits.Quitting = true; }, 120);
    aim();
    const std::int64_t start = nowMs();
    EXPECT_EQ(http.HttpSend(), "");
    EXPECT_LT(nowMs() - start, 200);
    EXPECT_FALSE(logged.has("TIMED OUT!!"));
    EXPECT_EQ(httpSocket().state(), platform::SocketClosed);
}

TEST_F(HttpClientTest, ALeftoverConnectionIsClosedBeforeTheRequest)
{
    ScriptedPeer other;
    other.stayQuiet();
    platform.network.listen("127.0.0.4", 8000, other);
    httpSocket().connect("127.0.0.4", 8000);
    platform.loop.runFor(10);
    ASSERT_EQ(httpSocket().state(), platform::SocketConnected);

    peer.answer("HTTP/1.0 200 OK\r\n\r\nfresh");
    aim();
    EXPECT_EQ(http.HttpGet(), "HTTP/1.0 200 OK\r\n\r\nfresh");
    EXPECT_EQ(httpSocket().connects, 2);
    ASSERT_EQ(peer.requests.size(), 1u);
}

TEST_F(HttpClientTest, AnEndlessReplyIsCutAtTheLimit)
{
    const std::string block(1024 * 1024, 'x');
    ScriptedPeer::Exchange flood{ScriptedPeer::Exchange::Kind::Answer, {"HTTP/1.0 200 OK\r\n\r\n"}, false, 1};
    for (int i = 0; i < 12; ++i)
        flood.chunks.push_back(block);
    peer.script.push_back(flood);
    aim();
    const std::int64_t start = nowMs();
    EXPECT_EQ(http.HttpGet().size(), HttpClient::kMaxReplyBytes);
    EXPECT_LT(nowMs() - start, 1000);
    EXPECT_EQ(httpSocket().state(), platform::SocketClosed);
}

} // namespace
} // namespace tv::test
