#include "input/http_push_source.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_http_listener.h"

#include "child_process.h"
#include "loopback_address.h"
#include "recording_song_sink.h"
#include "run_events.h"

#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tv::platform::qt {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr char kToken[] = "loop-token";
constexpr int kTimeOutSeconds = 2;

// A client socket of the test's own, non-blocking, so the server's events run while it waits.
class RawClient final {
public:
    explicit RawClient(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = test::loopbackAddress(port);
        m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    ~RawClient() { ::close(m_fd); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return m_connected; }
    void send(const std::string& bytes) { (void)::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Takes what arrived; true once the server has closed the connection.
    bool ended()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got > 0) {
                received.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }

    std::string received;

private:
    int m_fd = -1;
    bool m_connected = false;
};

class QtHttpListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = test::freeLoopbackPorts(1);
        ASSERT_GT(port, 0);
        server = std::make_unique<HttpServer>(
            listener, HttpServerSettings{"127.0.0.1:" + std::to_string(port), kToken, kTimeOutSeconds});
        source = std::make_unique<HttpPushSource>(*server);
        source->start(sink);
        ASSERT_EQ(sink.states.size(), 1U);
        ASSERT_TRUE(sink.states.front().connected) << sink.states.front().detail;
    }

    std::string url(const std::string& pathAndQuery) const
    {
        return "http://127.0.0.1:" + std::to_string(port) + pathAndQuery;
    }

    // Runs a client program while the server serves it: what it printed.
    std::string run(const std::vector<std::string>& args)
    {
        test::ChildProcess client(args);
        EXPECT_TRUE(test::runEventsUntil(loop, [&] { return client.hasEnded(); }, 20'000)) << args.front();
        return client.readToEnd();
    }

    // curl's answer: the headers and body, then the status on a line of its own.
    std::string curl(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"curl", "-s", "-i", "--max-time", "15", "-w", "\n%{http_code}"});
        return run(args);
    }

    QtEventLoop loop;
    QtHttpListener listener;
    int port = 0;
    std::unique_ptr<HttpServer> server;
    std::unique_ptr<HttpPushSource> source;
    test::RecordingSongSink sink;
};

struct CurlRow {
    std::string name;
    std::vector<std::string> args; // "URL" stands for the server's address
    std::string status;
    std::string title; // the title that reached the sink; empty: none did
    std::string inAnswer{};
};

void PrintTo(const CurlRow& row, std::ostream* out)
{
    *out << row.name;
}

class QtHttpListenerCurl : public QtHttpListenerTest, public ::testing::WithParamInterface<CurlRow> {};

TEST_P(QtHttpListenerCurl, AnswersAsTheRoutesSay)
{
    const CurlRow& row = GetParam();
    std::vector<std::string> args = row.args;
    for (std::string& arg : args) {
        if (arg.starts_with("URL"))
            arg = url(arg.substr(3));
    }
    const std::string answer = curl(args);
    EXPECT_THAT(answer, ::testing::EndsWith("\n" + row.status));
    EXPECT_THAT(answer, HasSubstr(row.inAnswer));
    if (row.title.empty()) {
        EXPECT_TRUE(sink.songs.empty());
    } else {
        ASSERT_EQ(sink.songs.size(), 1U);
        EXPECT_EQ(sink.songs.front().title, row.title);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, QtHttpListenerCurl,
    ::testing::Values(
        CurlRow{"json_push",
                {"-H", "Authorization: Bearer loop-token", "-H", "Content-Type: application/json", "--data",
                 R"({"artist":"Abba","title":"Waterloo","duration":171})", "URL/api/input"},
                "204",
                "Waterloo"},
        CurlRow{"get_push", {"URL/api/input?artist=Abba&title=Dancing%20Queen&token=loop-token"}, "204",
                "Dancing Queen"},
        CurlRow{"icecast_metadata",
                {"-u", "source:loop-token", "URL/admin/metadata?mode=updinfo&mount=/live&song=Caf%E9%20-%20Cr%E8me+br%FBl%E9e&charset=ISO-8859-1"},
                "200",
                "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e",
                "\r\n\r\n<?xml version=\"1.0\"?>\n<iceresponse><message>Metadata update successful</message>"
                "<return>1</return></iceresponse>\n"},
        CurlRow{"shoutcast_form", {"URL/admin.cgi?pass=loop-token&mode=updinfo&song=Abba%20-%20SOS"}, "200", "SOS"},
        CurlRow{"icecast_wrong_password",
                {"-u", "source:guess", "URL/admin/metadata?mode=updinfo&mount=/live&song=A%20-%20B"}, "401", "",
                "WWW-Authenticate: Basic realm=\"Icecast2 Server\""},
        CurlRow{"wrong_token", {"URL/api/input?title=SOS&token=guess"}, "401", ""},
        CurlRow{"body_too_large",
                {"-H", "Authorization: Bearer loop-token", "-H", "Content-Type: application/json", "--data",
                 "{\"title\":\"" + std::string(70 * 1024, 'x') + "\"}", "URL/api/input"},
                "413", ""},
        CurlRow{"head_too_large", {"-H", "X-Padding: " + std::string(9 * 1024, 'p'), "URL/api/input?title=SOS"}, "431",
                ""},
        CurlRow{"unknown_path", {"URL/status?token=loop-token"}, "404", ""}),
    [](const ::testing::TestParamInfo<CurlRow>& info) { return info.param.name; });

TEST_F(QtHttpListenerTest, APythonClientPushesJson)
{
    const std::string script =
        "import sys, urllib.request\n"
        "request = urllib.request.Request(sys.argv[1], data=sys.argv[2].encode(), method='POST',\n"
        "    headers={'Authorization': 'Bearer loop-token', 'Content-Type': 'application/json'})\n"
        "print(urllib.request.urlopen(request, timeout=15).status)\n";
    const std::string printed = run({"/usr/bin/python3", "-c", script, url("/api/input"),
                                     "{\"artist\":\"Bj\xC3\xB6rk\",\"title\":\"J\xC3\xB3ga\"}"});
    EXPECT_EQ(printed, "204\n");
    ASSERT_EQ(sink.songs.size(), 1U);
    EXPECT_EQ(sink.songs.front().artist, "Bj\xC3\xB6rk");
}

// A client that sends its request a byte at a time is dropped when the time-out is over, while another is served
// meanwhile; a client that keeps within the time-out is not.
TEST_F(QtHttpListenerTest, DropsASlowRequestAndServesOthersMeanwhile)
{
    RawClient slow(port);
    ASSERT_TRUE(slow.connected());
    const std::string request = "GET /api/input?title=Slow&token=loop-token HTTP/1.1\r\nHost: x\r\n\r\n";
    std::size_t sent = 0;
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        if (sent < request.size())
            slow.send(request.substr(sent++, 1));
    });
    trickle.start(250);

    EXPECT_THAT(curl({url("/api/input?title=Quick&token=loop-token")}), ::testing::EndsWith("\n204"));
    EXPECT_FALSE(slow.ended()) << "dropped before its time-out";

    EXPECT_TRUE(test::runEventsUntil(loop, [&] { return slow.ended(); }, (kTimeOutSeconds + 3) * 1000));
    EXPECT_LT(sent, request.size());
    EXPECT_EQ(slow.received, "");
    ASSERT_EQ(sink.songs.size(), 1U);
    EXPECT_EQ(sink.songs.front().title, "Quick");
}

// Connections held open beyond the bound are closed at once; those within it, and the next one once a place is
// free, are still served.
TEST_F(QtHttpListenerTest, BoundsTheConnectionsHeldOpen)
{
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < HttpListener::kMostConnections + 8; ++i) {
        held.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(held.back()->connected());
        // The server accepts each before the system's queue of waiting connections fills.
        loop.wait(0);
    }
    int closedAtOnce = 0;
    EXPECT_TRUE(test::runEventsUntil(loop, [&] {
        closedAtOnce = 0;
        for (const auto& client : held)
            closedAtOnce += client->ended() ? 1 : 0;
        return closedAtOnce == 8;
    }));
    EXPECT_EQ(closedAtOnce, 8);

    RawClient& first = *held.front();
    first.send("GET /api/input?title=Held&token=loop-token HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(test::runEventsUntil(loop, [&] { return first.ended(); }));
    EXPECT_THAT(first.received, StartsWith("HTTP/1.1 204"));

    EXPECT_THAT(curl({url("/api/input?title=Next&token=loop-token")}), ::testing::EndsWith("\n204"));
    ASSERT_EQ(sink.songs.size(), 2U);
}

// Many requests on one connection, one after another, each reaching the sink as it arrives.
TEST_F(QtHttpListenerTest, ServesRequestsOneAfterAnotherOnOneConnection)
{
    RawClient client(port);
    std::string requests;
    for (int i = 0; i < 200; ++i) {
        const std::string body = "title=Song" + std::to_string(i);
        requests += "POST /api/input HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer loop-token\r\n"
                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                    + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    client.send(requests);
    EXPECT_TRUE(test::runEventsUntil(loop, [&] { return sink.songs.size() == 200; }));
    ASSERT_EQ(sink.songs.size(), 200U);
    EXPECT_EQ(sink.songs.back().title, "Song199");
}

TEST(QtHttpListener, TellsAnAddressInUse)
{
    QtHttpListener first;
    ASSERT_EQ(first.listen("127.0.0.1", 0, 5), "");
    QtHttpListener second;
    EXPECT_THAT(second.listen("127.0.0.1", first.port(), 5), HasSubstr("in use"));
    EXPECT_THAT(second.listen("no.such.host", 80, 5), HasSubstr("not an IP address"));
    EXPECT_EQ(second.port(), 0);
}

} // namespace
} // namespace tv::platform::qt
