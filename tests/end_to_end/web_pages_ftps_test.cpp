// The web steps of the program over FTP with explicit TLS: to vsftpd, which
// requires every data connection to resume the control connection's TLS
// session, and to pyftpdlib's TLS handler, with certificates of an authority
// made for the run. A relay in front of the control port keeps what the
// program sent on the wire, so the tests see what an eavesdropper would.
#include "recording_relay.h"
#include "test_authority.h"
#include "web_pages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tv::test {
namespace {

const TestAuthority& authority()
{
    static const TestAuthority made;
    return made;
}

class WebPagesOverFtps : public WebPages {
protected:
    // The server with `certificate`, reached through the relay; FTPS chosen
    // and the test authority trusted; the album-art tables made too.
    void useTlsServer(FtpServer::Kind kind, const ServerCertificate& certificate)
    {
        FtpServer::Options options;
        options.kind = kind;
        options.tls = certificate;
        useServer(options);
        if (IsSkipped())
            return;
        relay = std::make_unique<RecordingRelay>(server->port());
        platform::KeyValueStore& settings = program.services().settings;
        settings.write("WebFTP", "127.0.0.1:" + std::to_string(relay->port()));
        settings.write("WebProtocol", "ftps");
        settings.write("ExtraCaFile", authority().caFile().string());
        settings.write("AmazonEnabled", "1");
        settings.write("AlbumArtProvider", "itunes");
        settings.write("ITunesHost", "127.0.0.1:1");
    }

    void expectNothingOfTheAccountInTheClear()
    {
        const std::string wire = relay->sentByClients();
        EXPECT_NE(wire.find("AUTH TLS\r\n"), std::string::npos);
        EXPECT_EQ(wire.find(server->options().password), std::string::npos);
        EXPECT_EQ(wire.find("USER"), std::string::npos);
        EXPECT_EQ(wire.find("PASS"), std::string::npos);
    }

    std::unique_ptr<RecordingRelay> relay;
};

class WebPagesOverFtpsTo : public WebPagesOverFtps, public ::testing::WithParamInterface<FtpServer::Kind> {
protected:
    void SetUp() override { useTlsServer(GetParam(), authority().good()); }
};

TEST_P(WebPagesOverFtpsTo, ThePagesAndTablesLandOnTheServerAsWritten)
{
    run();

    expectBothPagesStored(GetParam());
    EXPECT_TRUE(server->stored("/ATableUK.htm").has_value());
    EXPECT_TRUE(server->stored("/ATableUS.htm").has_value());
    EXPECT_EQ(logged("FTP TLS established with 127.0.0.1"), 1u);
    EXPECT_EQ(logged("Uploaded now.htm to 127.0.0.1 /"), 1u);
    EXPECT_EQ(loggedHolding("Failed"), 0u);
    EXPECT_TRUE(program.window().ftp().isClosed());
    expectNothingOfTheAccountInTheClear();
}

// The data connections of a later run resume the session of the control
// connection kept from the first.
TEST_P(WebPagesOverFtpsTo, AKeptConnectionServesTheNextRunWithoutLoggingInAgain)
{
    runTwiceOnAKeptConnection();
    expectNothingOfTheAccountInTheClear();
}

INSTANTIATE_TEST_SUITE_P(Servers, WebPagesOverFtpsTo,
                         ::testing::Values(FtpServer::Kind::Vsftpd, FtpServer::Kind::Pyftpdlib),
                         serverKindName);

struct Refused {
    const char* name;
    const ServerCertificate& (TestAuthority::*certificate)() const;
};

class WebPagesOverFtpsRefused : public WebPagesOverFtps, public ::testing::WithParamInterface<Refused> {};

// The login ends at the handshake: the account never goes out, nothing is
// stored, and the log says why.
TEST_P(WebPagesOverFtpsRefused, ACertificateThatFailsEndsTheLogin)
{
    useTlsServer(FtpServer::Kind::Vsftpd, (authority().*GetParam().certificate)());
    if (IsSkipped())
        return;

    run();

    EXPECT_FALSE(server->stored("/now.htm").has_value());
    EXPECT_EQ(loggedHolding("FTP TLS with 127.0.0.1 failed: "), 1u);
    EXPECT_EQ(logged("Failed to open FTP: 127.0.0.1"), 1u);
    expectNothingOfTheAccountInTheClear();
}

INSTANTIATE_TEST_SUITE_P(Certificates, WebPagesOverFtpsRefused,
                         ::testing::Values(Refused{"ForAnotherHost", &TestAuthority::otherHost},
                                           Refused{"SelfSigned", &TestAuthority::selfSigned},
                                           Refused{"Expired", &TestAuthority::expired}),
                         [](const ::testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

// FTPS chosen for a server without TLS: no falling back to plain FTP.
TEST_F(WebPagesOverFtps, AServerWithoutTlsGetsNothingOfTheAccount)
{
    useServer({});
    if (IsSkipped())
        return;
    relay = std::make_unique<RecordingRelay>(server->port());
    program.services().settings.write("WebFTP", "127.0.0.1:" + std::to_string(relay->port()));
    program.services().settings.write("WebProtocol", "ftps");

    run();

    EXPECT_FALSE(server->stored("/now.htm").has_value());
    EXPECT_EQ(loggedHolding("FTP server 127.0.0.1 refused TLS: "), 1u);
    expectNothingOfTheAccountInTheClear();
}

} // namespace
} // namespace tv::test
