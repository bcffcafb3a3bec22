#include "qt_net_window.h"

#include "platform/qt/qt_tcp_socket.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace tv::test {
namespace {

using platform::qt::QtTcpSocket;

// A loopback peer: accepts one connection and lets the test drive it.
class QtTcpSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection, [this] { peer = server.nextPendingConnection(); });

        platform::TcpSocket::Events recorded;
        recorded.connected = [this] { seen.push_back("connected"); };
        recorded.dataArrival = [this](std::size_t) {
            seen.push_back("data");
            received += socket.read();
        };
        recorded.closedByPeer = [this] {
            seen.push_back("closed by peer");
            stateWhenPeerClosed = socket.state();
        };
        recorded.error = [this](int number, const std::string& description) {
            seen.push_back("error");
            errorNumber = number;
            errorText = description;
        };
        recorded.sendProgress = [this](std::size_t sent, std::size_t) { progressBytes += sent; };
        recorded.sendComplete = [this] { ++sendCompletes; };
        socket.setEvents(recorded);
    }

    bool runUntil(const std::function<bool()>& done) { return runEventsUntil(loop, done); }
    int port() const { return server.serverPort(); }

    platform::qt::QtEventLoop loop;
    QTcpServer server;
    QPointer<QTcpSocket> peer;
    QtTcpSocket socket;

    std::vector<std::string> seen;
    std::string received;
    int stateWhenPeerClosed = -1;
    int errorNumber = 0;
    std::string errorText;
    std::size_t progressBytes = 0;
    int sendCompletes = 0;
};

TEST_F(QtTcpSocketTest, ConnectsExchangesBytesAndSeesThePeerClose)
{
    EXPECT_EQ(socket.state(), platform::SocketClosed);
    socket.connect("127.0.0.1", port());
    EXPECT_NE(socket.state(), platform::SocketClosed);
    EXPECT_NE(socket.state(), platform::SocketConnected);
    EXPECT_EQ(socket.remoteHost(), "127.0.0.1");
    ASSERT_TRUE(runUntil([&] { return socket.state() == platform::SocketConnected && peer; }));

    socket.send(std::string("GET /\r\n\0\xFF", 9));
    std::string atPeer;
    ASSERT_TRUE(runUntil([&] {
        atPeer += peer->readAll().toStdString();
        return atPeer.size() == 9;
    }));
    EXPECT_EQ(atPeer, std::string("GET /\r\n\0\xFF", 9));

    peer->write("reply\xE9");
    peer->disconnectFromHost();
    ASSERT_TRUE(runUntil([&] { return stateWhenPeerClosed != -1; }));
    EXPECT_EQ(received, "reply\xE9");
    EXPECT_EQ(seen.front(), "connected");
    EXPECT_EQ(seen.back(), "closed by peer");
    // The peer's close leaves the state to the program's own close.
    EXPECT_NE(stateWhenPeerClosed, platform::SocketClosed);
    EXPECT_NE(socket.state(), platform::SocketClosed);
    socket.close();
    EXPECT_EQ(socket.state(), platform::SocketClosed);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "error"), 0);
}

TEST_F(QtTcpSocketTest, ARefusedConnectionIsAnErrorThatDoesNotReadAsClosed)
{
    const int freePort = port();
    server.close();
    socket.connect("127.0.0.1", freePort);
    ASSERT_TRUE(runUntil([&] { return errorNumber != 0; }));
    EXPECT_EQ(errorNumber, 10061);
    EXPECT_FALSE(errorText.empty());
    EXPECT_EQ(socket.state(), platform::SocketError);
    loop.wait(50);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "closed by peer"), 0);
    socket.close();
    EXPECT_EQ(socket.state(), platform::SocketClosed);
}

TEST_F(QtTcpSocketTest, RefusesAPortOutsideTheRange)
{
    for (const int bad : {0, -1, 65536, 100000})
        EXPECT_THROW(socket.connect("127.0.0.1", bad), platform::SocketRefusal) << bad;
    EXPECT_EQ(socket.state(), platform::SocketClosed);
}

TEST_F(QtTcpSocketTest, OurOwnCloseIsNoPeerClose)
{
    socket.connect("127.0.0.1", port());
    ASSERT_TRUE(runUntil([&] { return socket.state() == platform::SocketConnected && peer; }));
    socket.close();
    EXPECT_EQ(socket.state(), platform::SocketClosed);
    ASSERT_TRUE(runUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
    loop.wait(50);
    EXPECT_EQ(seen, std::vector<std::string>{"connected"});
}

TEST_F(QtTcpSocketTest, ReportsSendProgressUntilNothingIsLeft)
{
    socket.connect("127.0.0.1", port());
    ASSERT_TRUE(runUntil([&] { return socket.state() == platform::SocketConnected && peer; }));
    const std::string big(4 * 1024 * 1024, 'z');
    socket.send(big);
    std::size_t atPeer = 0;
    ASSERT_TRUE(runUntil([&] {
        atPeer += static_cast<std::size_t>(peer->readAll().size());
        return atPeer == big.size() && sendCompletes > 0;
    }));
    EXPECT_EQ(progressBytes, big.size());
}

TEST_F(QtTcpSocketTest, ConnectingAgainStartsAFreshConnection)
{
    socket.connect("127.0.0.1", port());
    ASSERT_TRUE(runUntil([&] { return socket.state() == platform::SocketConnected && peer; }));
    QPointer<QTcpSocket> first = peer;
    socket.connect("127.0.0.1", port());
    ASSERT_TRUE(runUntil([&] { return socket.state() == platform::SocketConnected && peer != first; }));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "closed by peer"), 0);
}

} // namespace
} // namespace tv::test
