// FTP over explicit TLS on the fake platform: the login's command sequence,
// the data connections, and every refusal, none of which sends anything of
// the account or a page in the clear.
#include "web_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::AnyOf;
using ::testing::Eq;
using ::testing::Pair;
using TlsAnswer = FakePeer::TlsAnswer;

constexpr const char* kAuthorityFile = "/etc/trackvane/authority.pem";

class FtpsTest : public ::testing::Test, public WebWindow {
protected:
    FtpsTest()
    {
        server.tls = true;
        window.ui.cboWebProtocol.setValue("ftps");
        window.settings.SaveSetting("ExtraCaFile", kAuthorityFile);
        folder.write("local.htm", "<html>now</html>");
        folder.write("SongHistory.htm", "<html>history</html>");
    }

    std::filesystem::path localPage() const { return folder / "local.htm"; }
    std::int64_t timeOutMs() const { return 30'000; }
};

TEST_F(FtpsTest, TheLoginGoesOverTlsOnceTheServerAgreed)
{
    EXPECT_TRUE(webServer.open());

    EXPECT_THAT(server.commands, ElementsAre("AUTH TLS", "USER station", "PASS secret", "PBSZ 0", "PROT P", "pwd"));
    EXPECT_EQ(control().sentInClear, "AUTH TLS\r\n");
    ASSERT_EQ(control().tlsStarts.size(), 1u);
    EXPECT_EQ(control().tlsStarts[0].peerName, "127.0.0.1");
    EXPECT_EQ(control().tlsStarts[0].extraCaFile, kAuthorityFile);
    EXPECT_EQ(control().tlsStarts[0].resumeSession, "");
    EXPECT_EQ(control().remotePort(), 21);
    EXPECT_THAT(logged.lines(),
                ElementsAre("Connecting to FTP: 127.0.0.1 (Port 21)", "FTP Connection established to: 127.0.0.1",
                            "Waiting for welcome message...", "FTP Connected. Asking for TLS...",
                            "FTP TLS established with 127.0.0.1", "FTP Connected. Authenticating...station",
                            "FTP asking for password", "Sending FTP Pass =*******", "FTP Login Successful."));
}

// The certificate of each is checked for the server's name, as the control connection's was.
TEST_F(FtpsTest, EveryDataConnectionIsTlsAndResumesTheControlSession)
{
    server.stored["/pages/now.htm"] = "old page";
    ASSERT_TRUE(webServer.open());

    EXPECT_TRUE(webServer.upload(localPage(), ""));
    EXPECT_TRUE(webServer.upload(folder / "SongHistory.htm", ""));

    EXPECT_THAT(server.stored, ElementsAre(Pair("/pages/SongHistory.htm", "<html>history</html>\r\n"),
                                           Pair("/pages/now.htm", "<html>now</html>\r\n")));
    EXPECT_EQ(data().sentInClear, "");
    ASSERT_EQ(data().tlsStarts.size(), 2u);
    for (const platform::TlsSettings& started : data().tlsStarts) {
        EXPECT_EQ(started.peerName, "127.0.0.1");
        EXPECT_EQ(started.extraCaFile, kAuthorityFile);
        EXPECT_EQ(started.resumeSession, control().tlsSession());
    }
    EXPECT_NE(control().tlsSession(), "");
    EXPECT_TRUE(logged.has("Uploaded SongHistory.htm to 127.0.0.1 /pages/"));
}

// Every line the server receives: the account goes out only once TLS stands.
const std::vector<std::string> kAuthAlone{"AUTH TLS"};
const std::vector<std::string> kUpToPbsz{"AUTH TLS", "USER station", "PASS secret", "PBSZ 0"};
const std::vector<std::string> kUpToProt{"AUTH TLS", "USER station", "PASS secret", "PBSZ 0", "PROT P"};

struct LoginRefusal {
    const char* name;
    std::function<void(ScriptedFtpServer&)> arrange;
    const char* told; // the line that says why
    std::vector<std::string> commands;
};

void PrintTo(const LoginRefusal& row, std::ostream* out)
{
    *out << row.name;
}

class FtpsLoginRefusal : public FtpsTest, public ::testing::WithParamInterface<LoginRefusal> {};

// The login ends, told once, within the time-out; nothing of the account is
// ever sent in the clear, nothing is tried in plain FTP instead, and the
// upload that follows fails.
TEST_P(FtpsLoginRefusal, EndsTheLoginAndSendsNothingInTheClear)
{
    const LoginRefusal& row = GetParam();
    row.arrange(server);
    const std::int64_t start = nowMs();

    EXPECT_FALSE(webServer.open());

    EXPECT_LE(nowMs() - start, timeOutMs() + 100);
    EXPECT_EQ(logged.count(row.told), 1u) << ::testing::PrintToString(logged.lines());
    EXPECT_EQ(logged.count("Failed to open FTP: 127.0.0.1"), 1u);
    EXPECT_EQ(control().sentInClear, "AUTH TLS\r\n");
    EXPECT_EQ(server.commands, row.commands);
    EXPECT_FALSE(logged.holds("secret"));

    const std::string sent = control().sent;
    server.stored["/pages/now.htm"] = "old page";
    EXPECT_FALSE(webServer.upload(localPage(), ""));
    platform.loop.runFor(100);
    EXPECT_EQ(control().sent, sent);
    EXPECT_EQ(server.commands, row.commands);
    EXPECT_EQ(platform.network.connectsTo(ScriptedFtpServer::kDataPort), 0);
    EXPECT_THAT(server.stored, ElementsAre(Pair("/pages/now.htm", "old page")));
    EXPECT_TRUE(upload.anyFailed());
    EXPECT_FALSE(logged.holds("Uploaded"));
}

// RFC 4217 4: only 234 lets TLS begin; every other answer to AUTH TLS, however odd, refuses it.
std::function<void(ScriptedFtpServer&)> authAnswered(std::string reply)
{
    return [reply](ScriptedFtpServer& s) { s.scripted["AUTH"] = {reply}; };
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, FtpsLoginRefusal,
    ::testing::Values(
        LoginRefusal{"AuthTlsRefused", authAnswered("504 Unknown AUTH type.\r\n"),
                     "FTP server 127.0.0.1 refused TLS: 504 Unknown AUTH type.", kAuthAlone},
        LoginRefusal{"AuthTlsUnknown", [](ScriptedFtpServer& s) { s.tls = false; },
                     "FTP server 127.0.0.1 refused TLS: 500 Unknown command.", kAuthAlone},
        LoginRefusal{"AuthAnsweredAsPwd", authAnswered("257 \"/\" is the current directory\r\n"),
                     "FTP server 127.0.0.1 refused TLS: 257 \"/\" is the current directory", kAuthAlone},
        LoginRefusal{"AuthAsksForSecurityData", authAnswered("334 ADAT=c2VjdXJpdHk=\r\n"),
                     "FTP server 127.0.0.1 refused TLS: 334 ADAT=c2VjdXJpdHk=", kAuthAlone},
        LoginRefusal{"AuthNotUnderstood", authAnswered("500 AUTH not understood.\r\n"),
                     "FTP server 127.0.0.1 refused TLS: 500 AUTH not understood.", kAuthAlone},
        LoginRefusal{"AuthBeforeLogin", authAnswered("530 Please login with USER and PASS.\r\n"),
                     "FTP server 127.0.0.1 refused TLS: 530 Please login with USER and PASS.", kAuthAlone},
        LoginRefusal{"AuthResourceUnavailable",
                     authAnswered("431 Need some unavailable resource to process security.\r\n"),
                     "FTP server 127.0.0.1 refused TLS: 431 Need some unavailable resource to process security.",
                     kAuthAlone},
        // The inner "234 " line belongs to the 530 reply (RFC 959 4.2): it starts nothing.
        LoginRefusal{"AuthRefusedOverSeveralLines",
                     authAnswered("530-Not before a login.\r\n234 Proceed with negotiation.\r\n530 Log in first.\r\n"),
                     "FTP server 127.0.0.1 refused TLS: 530-Not before a login.234 Proceed with negotiation.530 Log in "
                     "first.",
                     kAuthAlone},
        LoginRefusal{"AuthUnanswered", authAnswered(""),
                     "FTP server 127.0.0.1 did not answer AUTH TLS within the server time-out", kAuthAlone},
        LoginRefusal{"CertificateRefused",
                     [](ScriptedFtpServer& s) {
                         s.controlHandshake = {TlsAnswer::Kind::Refuse, "The certificate is self-signed, and untrusted"};
                     },
                     "FTP TLS with 127.0.0.1 failed: The certificate is self-signed, and untrusted", kAuthAlone},
        LoginRefusal{"HandshakeStalls",
                     [](ScriptedFtpServer& s) { s.controlHandshake = {TlsAnswer::Kind::Ignore, ""}; },
                     "FTP TLS with 127.0.0.1 did not complete within the server time-out", kAuthAlone},
        LoginRefusal{"PasswordAskedBeforeTls", authAnswered("331 Please specify the password.\r\n"),
                     "FTP server 127.0.0.1 refused TLS: 331 Please specify the password.", kAuthAlone},
        LoginRefusal{"LoggedInBeforeTls", authAnswered("230 Login successful.\r\n"),
                     "FTP server 127.0.0.1 refused TLS: 230 Login successful.", kAuthAlone},
        LoginRefusal{"BufferSizeRefused",
                     [](ScriptedFtpServer& s) { s.scripted["PBSZ"] = {"503 Security data exchange not complete.\r\n"}; },
                     "FTP server 127.0.0.1 refused to protect the data connections: 503 Security data exchange not "
                     "complete.",
                     kUpToPbsz},
        LoginRefusal{"BufferSizeAnsweredAsPwd",
                     [](ScriptedFtpServer& s) { s.scripted["PBSZ"] = {"257 \"/\" is the current directory\r\n"}; },
                     "FTP server 127.0.0.1 refused to protect the data connections: 257 \"/\" is the current directory",
                     kUpToPbsz},
        LoginRefusal{"BufferSizeUnanswered", [](ScriptedFtpServer& s) { s.scripted["PBSZ"] = {""}; },
                     "FTP server 127.0.0.1 did not answer PBSZ 0 within the server time-out", kUpToPbsz},
        LoginRefusal{"PrivateDataRefused",
                     [](ScriptedFtpServer& s) { s.scripted["PROT"] = {"534 Request denied for policy reasons.\r\n"}; },
                     "FTP server 127.0.0.1 refused to protect the data connections: 534 Request denied for policy "
                     "reasons.",
                     kUpToProt},
        LoginRefusal{"PrivateDataSuperfluous",
                     [](ScriptedFtpServer& s) {
                         s.scripted["PROT"] = {"202 Command not implemented, superfluous.\r\n"};
                     },
                     "FTP server 127.0.0.1 refused to protect the data connections: 202 Command not implemented, "
                     "superfluous.",
                     kUpToProt},
        LoginRefusal{"PrivateDataUnanswered", [](ScriptedFtpServer& s) { s.scripted["PROT"] = {""}; },
                     "FTP server 127.0.0.1 did not answer PROT P within the server time-out", kUpToProt}),
    [](const ::testing::TestParamInfo<LoginRefusal>& info) { return std::string(info.param.name); });

struct Agreement {
    const char* name;
    std::string reply; // to AUTH TLS
};

void PrintTo(const Agreement& row, std::ostream* out)
{
    *out << row.name;
}

class FtpsAgreement : public FtpsTest, public ::testing::WithParamInterface<Agreement> {};

// A reply in the clear after the 234 is not the server's to send: it ends
// nothing, and the login goes on over TLS.
TEST_P(FtpsAgreement, TheLoginGoesOnOverTls)
{
    server.scripted["AUTH"] = {GetParam().reply};

    EXPECT_TRUE(webServer.open());

    EXPECT_THAT(server.commands, ElementsAre("AUTH TLS", "USER station", "PASS secret", "PBSZ 0", "PROT P", "pwd"));
    EXPECT_EQ(control().sentInClear, "AUTH TLS\r\n");
    EXPECT_TRUE(control().isEncrypted());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, FtpsAgreement,
    ::testing::Values(Agreement{"OverSeveralLines", "234-Using TLS.\r\n234 Proceed with negotiation.\r\n"},
                      Agreement{"WithAReplyInTheClearBehind",
                                "234 Proceed.\r\n257 \"/\" is the current directory\r\n"}),
    [](const ::testing::TestParamInfo<Agreement>& info) { return std::string(info.param.name); });

struct DataRefusal {
    const char* name;
    std::function<void(ScriptedFtpServer&)> arrange;
    const char* told;
};

constexpr const char* kRemoved = "Removed the temporary file .now.htm.tvpart from 127.0.0.1 /pages/";

void PrintTo(const DataRefusal& row, std::ostream* out)
{
    *out << row.name;
}

class FtpsDataRefusal : public FtpsTest, public ::testing::WithParamInterface<DataRefusal> {};

// The page goes over a protected data connection or not at all: the old page
// stays whole and the temporary file the server made is removed, the failure
// is told once with its reason and the connection is reset, within the
// time-out.
TEST_P(FtpsDataRefusal, LeavesTheOldPageAndSendsNoPageInTheClear)
{
    const DataRefusal& row = GetParam();
    server.stored["/pages/now.htm"] = "old page";
    ASSERT_TRUE(webServer.open());
    server.commands.clear();
    row.arrange(server);
    const std::int64_t start = nowMs();

    EXPECT_FALSE(webServer.upload(localPage(), ""));

    EXPECT_LE(nowMs() - start, timeOutMs() + 100);
    platform.loop.runFor(100);
    EXPECT_THAT(server.stored, ElementsAre(Pair("/pages/now.htm", "old page")));
    EXPECT_THAT(server.commands,
                ElementsAre("CWD /pages/", "PASV", "STOR .now.htm.tvpart", "DELE .now.htm.tvpart"));
    EXPECT_THAT(server.dataReceived(), AnyOf(Eq(""), Eq(ScriptedFtpServer::kTlsHello)));
    EXPECT_EQ(data().sentInClear, "");
    EXPECT_EQ(logged.startingWith("Failed when uploading:"), std::vector<std::string>{row.told});
    EXPECT_EQ(logged.indexOf(row.told) + 1, logged.indexOf(kRemoved));
    EXPECT_EQ(logged.count("Owing to Errors, FTP Connection being reset"), 1u);
    EXPECT_FALSE(logged.holds("Uploaded now.htm"));
    EXPECT_TRUE(upload.anyFailed());
    EXPECT_EQ(control().state(), platform::SocketClosed);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, FtpsDataRefusal,
    ::testing::Values(
        // vsftpd's require_ssl_reuse: the handshake is cut, and the transfer refused after its 150.
        DataRefusal{"SessionNotResumed", [](ScriptedFtpServer& s) { s.forgetsSessions = true; },
                    "Failed when uploading: /pages/ now.htm (the data connection's TLS handshake failed: the server "
                    "closed the connection during the TLS handshake)"},
        DataRefusal{"CertificateRefused",
                    [](ScriptedFtpServer& s) {
                        s.dataHandshake = {TlsAnswer::Kind::Refuse, "The certificate has expired"};
                    },
                    "Failed when uploading: /pages/ now.htm (the data connection's TLS handshake failed: The "
                    "certificate has expired)"},
        // A data connection that never speaks TLS: the page waits for a handshake that does not come.
        DataRefusal{"NoTlsOnTheDataConnection",
                    [](ScriptedFtpServer& s) { s.dataHandshake = {TlsAnswer::Kind::Ignore, ""}; },
                    "Failed when uploading: /pages/ now.htm (the data connection's TLS handshake did not complete "
                    "within the server time-out)"},
        // The server took PROT P, but its data side stores the TLS hello as the file.
        DataRefusal{"PlainDataSide", [](ScriptedFtpServer& s) { s.plainData = true; },
                    "Failed when uploading: /pages/ now.htm (the data connection's TLS handshake did not complete "
                    "within the server time-out)"},
        DataRefusal{"PlainDataSideThatDrops",
                    [](ScriptedFtpServer& s) {
                        s.plainData = true;
                        s.dataHandshake = {TlsAnswer::Kind::Refuse,
                                           "the server closed the connection during the TLS handshake"};
                    },
                    "Failed when uploading: /pages/ now.htm (the data connection's TLS handshake failed: the server "
                    "closed the connection during the TLS handshake)"}),
    [](const ::testing::TestParamInfo<DataRefusal>& info) { return std::string(info.param.name); });

// The FTP session is handed plain FTP or explicit TLS alone, from the web
// tab's choice: a choice it does not know connects nowhere rather than
// sending the password in the clear.
TEST_F(FtpsTest, AnotherProtocolConnectsNowhere)
{
    for (const std::string protocol : {"ftps ", "tls"}) {
        window.ui.cboWebProtocol.setValue(protocol);
        logged.clear();
        EXPECT_FALSE(webServer.open()) << protocol;
        EXPECT_THAT(logged.lines(),
                    ElementsAre("Unknown web protocol \"" + protocol + "\" (ftp, ftps or sftp): nothing sent."));
    }
    EXPECT_EQ(server.connections, 0);
}

} // namespace
} // namespace tv::test
