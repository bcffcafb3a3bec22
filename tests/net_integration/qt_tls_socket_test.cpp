// The Qt socket turned to TLS, against a TLS server that tells what arrived
// on the wire and how the connection ended.
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_tcp_socket.h"
#include "run_events.h"
#include "test_authority.h"
#include "tls_peer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tv::test {
namespace {

using platform::qt::QtTcpSocket;

const TestAuthority& authority()
{
    static const TestAuthority made;
    return made;
}

// One socket and what its events told.
struct Client {
    Client()
    {
        platform::TcpSocket::Events recorded;
        recorded.dataArrival = [this](std::size_t) { received += socket.read(); };
        recorded.error = [this](int, const std::string& description) { errors.push_back(description); };
        recorded.encrypted = [this] { ++encrypted; };
        recorded.tlsFailed = [this](const std::string& description) { tlsFailures.push_back(description); };
        recorded.sendProgress = [this](std::size_t sent, std::size_t) { progressBytes += sent; };
        recorded.sendComplete = [this] { ++sendCompletes; };
        socket.setEvents(recorded);
    }

    QtTcpSocket socket;
    std::string received;
    std::vector<std::string> errors;
    std::vector<std::string> tlsFailures;
    int encrypted = 0;
    std::size_t progressBytes = 0;
    int sendCompletes = 0;
};

class QtTlsSocketTest : public ::testing::Test {
protected:
    bool runUntil(const std::function<bool()>& done) { return runEventsUntil(loop, done); }

    // Connects `client` to `peer` and starts TLS with `settings`; whether the connection came.
    bool connectAndStartTls(Client& client, TlsPeer& peer, platform::TlsSettings settings)
    {
        client.socket.connect("127.0.0.1", peer.port());
        if (!runUntil([&] { return client.socket.state() == platform::SocketConnected; }))
            return false;
        client.socket.startTls(settings);
        return true;
    }

    static platform::TlsSettings trusting(const std::string& peerName = "127.0.0.1")
    {
        return {peerName, authority().caFile().string(), {}};
    }

    TlsPeer::Connection connection(const TlsPeer& peer, std::size_t index)
    {
        const std::vector<TlsPeer::Connection> all = peer.connections();
        return index < all.size() ? all[index] : TlsPeer::Connection{};
    }

    bool ended(const TlsPeer& peer, std::size_t index)
    {
        return runUntil([&] { return connection(peer, index).ending != TlsPeer::Ending::Open; });
    }

    platform::qt::QtEventLoop loop;
};

TEST_F(QtTlsSocketTest, CarriesBytesBothWaysOnceEncrypted)
{
    TlsPeer peer(authority().good(), "hello\r\n");
    Client client;
    ASSERT_TRUE(connectAndStartTls(client, peer, trusting()));
    EXPECT_FALSE(client.socket.isEncrypted());
    // Sent during the handshake: it waits for it.
    client.socket.send("USER tvftp\r\n");
    ASSERT_TRUE(runUntil([&] { return client.encrypted == 1 && client.received == "hello\r\n"; }));
    EXPECT_TRUE(client.socket.isEncrypted());
    EXPECT_EQ(client.socket.state(), platform::SocketConnected);

    client.socket.close();
    EXPECT_EQ(client.socket.state(), platform::SocketClosed);
    ASSERT_TRUE(ended(peer, 0));
    EXPECT_EQ(connection(peer, 0).received, "USER tvftp\r\n");
    EXPECT_EQ(connection(peer, 0).ending, TlsPeer::Ending::CloseNotify);
    EXPECT_TRUE(client.tlsFailures.empty());
    EXPECT_TRUE(client.errors.empty());
}

struct Refusal {
    const char* name;
    const ServerCertificate& (TestAuthority::*certificate)() const;
    bool trustTheAuthority;
    const char* peerName;
};

void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class QtTlsSocketRefusal : public QtTlsSocketTest, public ::testing::WithParamInterface<Refusal> {};

// The handshake fails, told once as a TLS failure; what was sent meanwhile never reaches the server.
TEST_P(QtTlsSocketRefusal, FailsTheHandshakeAndSendsNothing)
{
    const Refusal& refusal = GetParam();
    TlsPeer peer((authority().*refusal.certificate)(), "hello\r\n");
    Client client;
    platform::TlsSettings settings = trusting(refusal.peerName);
    if (!refusal.trustTheAuthority)
        settings.extraCaFile.clear();
    ASSERT_TRUE(connectAndStartTls(client, peer, settings));
    client.socket.send("PASS secret\r\n");

    ASSERT_TRUE(runUntil([&] { return !client.tlsFailures.empty(); }));
    loop.wait(50);
    EXPECT_EQ(client.tlsFailures.size(), 1u);
    EXPECT_FALSE(client.tlsFailures.front().empty());
    EXPECT_TRUE(client.errors.empty());
    EXPECT_EQ(client.encrypted, 0);
    EXPECT_EQ(client.socket.state(), platform::SocketError);
    EXPECT_EQ(client.socket.tlsSession(), "");
    ASSERT_TRUE(ended(peer, 0));
    EXPECT_EQ(connection(peer, 0).received, "");
    client.socket.close();
    EXPECT_EQ(client.socket.state(), platform::SocketClosed);
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, QtTlsSocketRefusal,
    ::testing::Values(
        Refusal{"AuthorityNotTrusted", &TestAuthority::good, false, "127.0.0.1"},
        Refusal{"Expired", &TestAuthority::expired, true, "127.0.0.1"},
        Refusal{"ForAnotherHost", &TestAuthority::otherHost, true, "127.0.0.1"},
        Refusal{"SelfSigned", &TestAuthority::selfSigned, true, "127.0.0.1"},
        Refusal{"AnotherNameAsked", &TestAuthority::good, true, "ftp.example.net"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(QtTlsSocketTest, AnUnreadableAuthorityFileFailsTheHandshakeNamingIt)
{
    TlsPeer peer(authority().good(), {});
    Client client;
    platform::TlsSettings settings = trusting();
    settings.extraCaFile = "/nonexistent/authority.pem";
    ASSERT_TRUE(connectAndStartTls(client, peer, settings));
    ASSERT_TRUE(runUntil([&] { return !client.tlsFailures.empty(); }));
    EXPECT_NE(client.tlsFailures.front().find("/nonexistent/authority.pem"), std::string::npos);
    EXPECT_EQ(client.socket.state(), platform::SocketError);
}

// An FTP server that requires it refuses a data connection that does not
// resume the control connection's session.
TEST_F(QtTlsSocketTest, ASecondConnectionResumesTheFirstOnesSession)
{
    TlsPeer peer(authority().good(), "hello\r\n");
    Client control;
    ASSERT_TRUE(connectAndStartTls(control, peer, trusting()));
    // A TLS 1.3 session comes after the handshake, with the first bytes read.
    ASSERT_TRUE(runUntil([&] { return !control.received.empty() && !control.socket.tlsSession().empty(); }));

    Client resuming;
    platform::TlsSettings settings = trusting();
    settings.resumeSession = control.socket.tlsSession();
    ASSERT_TRUE(connectAndStartTls(resuming, peer, settings));
    ASSERT_TRUE(runUntil([&] { return resuming.encrypted == 1; }));
    Client fresh;
    ASSERT_TRUE(connectAndStartTls(fresh, peer, trusting()));
    ASSERT_TRUE(runUntil([&] { return fresh.encrypted == 1; }));

    EXPECT_TRUE(connection(peer, 1).resumed);
    EXPECT_FALSE(connection(peer, 2).resumed);
}

// Bytes of the server's lie unread when the program closes, and the end of
// the page still waits in the system to leave: the close is TLS's own, not a
// reset that would drop that end, and the page arrives whole.
TEST_F(QtTlsSocketTest, ClosingWithBytesUnreadEndsCleanly)
{
    TlsPeer peer(authority().good(), "late bytes\r\n", TlsPeer::Pace::Held);
    Client client;
    ASSERT_TRUE(connectAndStartTls(client, peer, trusting()));
    ASSERT_TRUE(runUntil([&] { return client.encrypted == 1 && connection(peer, 0).handshakeDone; }));
    // More than the server's receive buffer takes while it does not read, and
    // less than that and the socket's own send buffer: the end of the page
    // waits in the send buffer when the close comes.
    const std::string page(192 * 1024, 'p');
    client.socket.send(page);
    ASSERT_TRUE(runUntil([&] { return client.sendCompletes == 1; }));
    // Waits without running events: the greeting stays in the system's buffer, unread.
    peer.letGreet();
    while (!connection(peer, 0).greeted)
        std::this_thread::yield();

    client.socket.close();
    peer.letRead();

    ASSERT_TRUE(ended(peer, 0));
    EXPECT_EQ(connection(peer, 0).ending, TlsPeer::Ending::CloseNotify);
    EXPECT_EQ(connection(peer, 0).received.size(), page.size());
    EXPECT_EQ(client.received, "");
}

// An FTP client opens its data connections one after another on one socket.
TEST_F(QtTlsSocketTest, EveryConnectionOfASocketEndsWithCloseNotify)
{
    TlsPeer peer(authority().good(), {});
    Client client;
    for (std::size_t index = 0; index < 3; ++index) {
        ASSERT_TRUE(connectAndStartTls(client, peer, trusting()));
        ASSERT_TRUE(runUntil([&] { return client.socket.isEncrypted(); }));
        client.socket.send("page " + std::to_string(index));
        ASSERT_TRUE(runUntil([&] { return client.sendCompletes == static_cast<int>(index) + 1; }));
        client.socket.close();
        ASSERT_TRUE(ended(peer, index));
        EXPECT_EQ(connection(peer, index).ending, TlsPeer::Ending::CloseNotify) << index;
        EXPECT_EQ(connection(peer, index).received, "page " + std::to_string(index));
    }
}

// Send progress tells the caller's bytes leaving, never the handshake's own.
TEST_F(QtTlsSocketTest, SendCompleteWaitsForTheEncryptedBytesToLeave)
{
    TlsPeer peer(authority().good(), {});
    Client client;
    ASSERT_TRUE(connectAndStartTls(client, peer, trusting()));
    ASSERT_TRUE(runUntil([&] { return client.encrypted == 1; }));
    loop.wait(50);
    EXPECT_EQ(client.sendCompletes, 0);
    EXPECT_EQ(client.progressBytes, 0u);

    const std::string page(3 * 1024 * 1024, 'p');
    client.socket.send(page);
    ASSERT_TRUE(runUntil([&] { return client.sendCompletes > 0; }));
    EXPECT_EQ(client.sendCompletes, 1);
    EXPECT_GE(client.progressBytes, page.size());
    client.socket.close();
    ASSERT_TRUE(ended(peer, 0));
    EXPECT_EQ(connection(peer, 0).received.size(), page.size());
    EXPECT_EQ(connection(peer, 0).ending, TlsPeer::Ending::CloseNotify);
}

} // namespace
} // namespace tv::test
