#include "qt_net_window.h"

#include "net/url_encoding.h"
#include "shoutcast2_fixture.h"
#include "shoutcast_fixture.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace tv::test {
namespace {

using Behaviour = ShoutcastFixture::Behaviour;

std::string firstLine(const std::string& request)
{
    return request.substr(0, request.find("\r\n"));
}

class ShoutcastLoopbackTest : public ::testing::Test, public QtNetWindow {
protected:
    ShoutcastLoopbackTest() { setRow(0, fixture.port(), kPassword); }

    static constexpr const char* kPassword = "Se cret&1";
    static ShoutcastFixture::Options options()
    {
        ShoutcastFixture::Options options;
        options.password = kPassword;
        return options;
    }

    ShoutcastFixture fixture{options()};
};

TEST_F(ShoutcastLoopbackTest, TheOldServerTakesTheSongAndShowsItsFigures)
{
    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Succeeded);

    EXPECT_EQ(fixture.song(), "A - B");
    const std::vector<std::string> requests = fixture.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(firstLine(requests[0]), "GET /admin.cgi?pass=Se%20cret%261&mode=updinfo&song=A%20%2D%20B HTTP/1.1");
    EXPECT_EQ(firstLine(requests[1]), "GET /admin.cgi?pass=Se%20cret%261 HTTP/1.1");
    EXPECT_EQ(window.ui.panel(1).caption(), "Stream 1: 3/32 Peak: 5");
    EXPECT_TRUE(logged.has("Server 127.0.0.1 updated with: A - B"));
}

TEST_F(ShoutcastLoopbackTest, EveryByteOfTheSongArrivesIntactAndIsFoundEscaped)
{
    std::string everyByte;
    for (int value = 0; value < 256; ++value)
        everyByte += static_cast<char>(value);
    parts.rules.setPrependText("On air: ");
    EXPECT_EQ(serve(0, everyByte), ServerOutcome::Succeeded);
    EXPECT_EQ(fixture.song(), "On air: " + everyByte);
}

TEST_F(ShoutcastLoopbackTest, AWrongPasswordIsANotUpdatedServer)
{
    window.ui.TxtPassword[0].setText("wrong");
    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Failed);
    EXPECT_EQ(fixture.song(), "");
    EXPECT_TRUE(logged.has("Server1**Upload Not Successful!**"));
    EXPECT_EQ(window.ui.panel(1).caption(), "!! Stream Down !!");
}

struct MisbehaviourRow {
    const char* name;
    Behaviour behaviour;
    ServerOutcome outcome;
    const char* line; // logged on the way
};

void PrintTo(const MisbehaviourRow& row, std::ostream* out)
{
    *out << row.name;
}

class ServerMisbehaviour : public ShoutcastLoopbackTest, public ::testing::WithParamInterface<MisbehaviourRow> {};

TEST_P(ServerMisbehaviour, EndsWithTheOutcomeAndNoHang)
{
    servers.setServerTimeOut(1);
    fixture.setBehaviour(GetParam().behaviour, 300);
    EXPECT_EQ(serve(0, "A - B"), GetParam().outcome);
    EXPECT_TRUE(logged.has(GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(
    Behaviours, ServerMisbehaviour,
    ::testing::Values(MisbehaviourRow{"Refuses", Behaviour::Refuse, ServerOutcome::Failed, "Server1: Error with Shoutcast Server"},
                      MisbehaviourRow{"Silent", Behaviour::Silent, ServerOutcome::Failed, "Server1: TIMED OUT!!"},
                      MisbehaviourRow{"Slow", Behaviour::Slow, ServerOutcome::Succeeded,
                                      "Server 127.0.0.1 updated with: A - B"},
                      MisbehaviourRow{"ClosesMidReply", Behaviour::CloseMidReply, ServerOutcome::Failed,
                                      "Server1**Upload Not Successful!**"}),
    [](const auto& info) { return std::string(info.param.name); });

// A server that keeps the connection open after a whole reply.
class KeepAliveServer final {
public:
    explicit KeepAliveServer(std::string reply) : m_reply(std::move(reply))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* peer = m_server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer] {
                peer->readAll();
                peer->write(m_reply.data(), static_cast<qint64>(m_reply.size()));
            });
        });
    }
    int port() const { return m_server.serverPort(); }

private:
    std::string m_reply;
    QTcpServer m_server;
};

TEST_F(ShoutcastLoopbackTest, AWholeReplyOnAnOpenConnectionEndsTheRequest)
{
    for (const std::string reply : {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody",
                                    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nbody\r\n0\r\n\r\n"}) {
        KeepAliveServer server(reply);
        servers.setServerTimeOut(20);
        HttpRequest& request = parts.http.request();
        request.RemoteHost = "127.0.0.1";
        request.RemotePort = server.port();
        request.Path = "x";
        EXPECT_EQ(parts.http.HttpGet(), reply);
        EXPECT_FALSE(logged.has("TIMED OUT!!"));
    }
}

class Shoutcast2LoopbackTest : public ::testing::Test, public QtNetWindow {
protected:
    Shoutcast2LoopbackTest()
    {
        setRow(0, fixture.port(), "pw");
        window.settings.SaveSetting("ServerKind0", "shoutcast2");
        window.settings.SaveSetting("ServerSid0", "2");
    }

    static Shoutcast2Fixture::Options options()
    {
        Shoutcast2Fixture::Options options;
        options.password = "pw";
        options.sids = {1, 2};
        return options;
    }

    Shoutcast2Fixture fixture{options()};
};

TEST_F(Shoutcast2LoopbackTest, TheRowsStreamTakesTheSongInTheRowsCharacters)
{
    window.settings.SaveSetting("ServerCharset0", "utf-8");
    EXPECT_EQ(serve(0, "Caf\xE9 - Cr\xE8me"), ServerOutcome::Succeeded); // a Windows-1252 log

    EXPECT_EQ(fixture.title(2), "Caf\xC3\xA9 - Cr\xC3\xA8me");
    EXPECT_EQ(fixture.title(1), "");
    EXPECT_EQ(window.ui.panel(1).caption(), "Stream 1: 3/32 Peak: 5");
    EXPECT_TRUE(logged.has("Server 127.0.0.1 updated with: Caf\xE9 - Cr\xE8me"));
}

TEST_F(Shoutcast2LoopbackTest, AWrongPasswordOrAStreamItHasNotIsANotUpdatedServer)
{
    window.ui.TxtPassword[0].setText("wrong");
    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Failed);
    EXPECT_EQ(window.ui.panel(1).caption(), "!! Stream Down !!");

    window.ui.TxtPassword[0].setText("pw");
    window.settings.SaveSetting("ServerSid0", "3");
    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Failed);
    EXPECT_TRUE(logged.has("Server1**Upload Not Successful!**"));
    EXPECT_EQ(fixture.title(2), "");
}

} // namespace
} // namespace tv::test
