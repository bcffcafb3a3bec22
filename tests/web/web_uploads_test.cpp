#include "web_window.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tv::test {
namespace {

class WebUploadsTest : public ::testing::Test, public WebWindow {
protected:
    WebUploadsTest() { platform.settings.values["WebFTP"] = ScriptedFtpServer::kHost; }
    WebUploads& web = webServer;
};

// A misspelt protocol must not fall back to plain FTP with the password.
TEST_F(WebUploadsTest, AnUnknownProtocolSendsNothingAndSaysSo)
{
    window.ui.cboWebProtocol.setValue("stfp");

    EXPECT_FALSE(web.keptOrOpened());
    EXPECT_FALSE(web.upload(folder.path() / "local.htm", ""));

    EXPECT_EQ(platform.network.connectsTo(ScriptedFtpServer::kPort), 0);
    EXPECT_EQ(logged.count("Unknown web protocol \"stfp\" (ftp, ftps or sftp): nothing sent."), 2);
}

TEST_F(WebUploadsTest, TheChosenProtocolIsSavedAndEndsAConnectionKeptForTheOldOne)
{
    ASSERT_TRUE(web.keptOrOpened());
    ASSERT_EQ(control().state(), platform::SocketConnected);

    window.ui.cboWebProtocol.setValue("sftp");

    EXPECT_EQ(platform.settings.values["WebProtocol"], "sftp");
    EXPECT_EQ(control().state(), platform::SocketClosed);
}

// RFC 4217 4: an answer to AUTH TLS other than 234 refuses TLS. The login
// ends there, nothing is kept for a later run, and the run has failed
// whether or not an upload was tried (--once exits 1).
TEST_F(WebUploadsTest, AnFtpsLoginAnsweredWithoutTlsFailsTheRun)
{
    window.ui.cboWebProtocol.setValue("ftps");
    server.tls = true;
    server.scripted["AUTH"] = {"257 \"/\" is the current directory\r\n"};

    EXPECT_FALSE(web.keptOrOpened());

    EXPECT_EQ(server.commands, std::vector<std::string>{"AUTH TLS"});
    EXPECT_EQ(control().state(), platform::SocketClosed);
    EXPECT_TRUE(web.anyFailed());
}

TEST_F(WebUploadsTest, AKeptFtpConnectionServesTheNextRunAsItStands)
{
    ASSERT_TRUE(web.keptOrOpened());
    const int connects = control().connects;

    EXPECT_TRUE(web.keptOrOpened());

    EXPECT_EQ(control().connects, connects);
}

// What the update run tells when nothing can be sent: the protocol's name, and
// why where the session knows more than its own log lines said (SFTP). None
// of these reaches the network.
struct NoConnectionRow {
    const char* name;
    const char* protocol;
    const char* address;
    const char* password;
    std::string protocolName;
    std::string why;
};

void PrintTo(const NoConnectionRow& row, std::ostream* out)
{
    *out << row.name;
}

class WebUploadsWithoutConnection : public WebUploadsTest, public ::testing::WithParamInterface<NoConnectionRow> {};

TEST_P(WebUploadsWithoutConnection, NamesTheProtocolAndWhy)
{
    const NoConnectionRow& row = GetParam();
    platform.settings.values["WebFTP"] = row.address;
    platform.secrets.values["WebPassword"] = row.password;
    window.ui.txtWebPassword.setText(row.password);
    window.ui.cboWebProtocol.setValue(row.protocol);

    EXPECT_FALSE(web.keptOrOpened());

    EXPECT_EQ(web.protocolName(), row.protocolName);
    EXPECT_EQ(web.whyNotOpen(), row.why);
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, WebUploadsWithoutConnection,
    ::testing::Values(NoConnectionRow{"FtpWithoutHost", "ftp", "", "secret", "FTP", ""},
                      NoConnectionRow{"FtpsWithoutHost", "ftps", "", "secret", "FTP", ""},
                      NoConnectionRow{"UnknownProtocol", "stfp", "127.0.0.1", "secret", "FTP", ""},
                      NoConnectionRow{"SftpWithoutHost", "sftp", "", "secret", "SFTP", "no remote host"},
                      NoConnectionRow{"SftpWithoutPassword", "sftp", "127.0.0.1", "", "SFTP", "no password"},
                      NoConnectionRow{"SftpWithABadPort", "sftp", "127.0.0.1:ssh", "secret", "SFTP",
                                      "The port must be a whole number from 1 to 65535"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tv::test
