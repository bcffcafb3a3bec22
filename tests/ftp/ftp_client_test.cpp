#include "web_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class FtpClientTest : public ::testing::Test, public WebWindow {};

// ---- Logging in ----

TEST_F(FtpClientTest, LogsInThroughTheReplyChain)
{
    EXPECT_TRUE(ftp.OpenFTPConnection());

    EXPECT_EQ(control().sent, "USER station\r\nPASS secret\r\npwd\r\n");
    EXPECT_EQ(control().state(), platform::SocketConnected);
    EXPECT_EQ(ftp.ControlConn.ErrorText, "");
    EXPECT_EQ(ftp.ControlConn.RemoteDir, "/pages/");
    EXPECT_EQ(ftp.ControlConn.Port, 21);
    EXPECT_THAT(logged.lines(),
                ElementsAre("Connecting to FTP: 127.0.0.1 (Port 21)", "FTP Connection established to: 127.0.0.1",
                            "Waiting for welcome message...", "FTP Connected. Authenticating...station",
                            "FTP asking for password", "Sending FTP Pass =*******", "FTP Login Successful."));
    EXPECT_FALSE(logged.holds("secret"));
}

TEST_F(FtpClientTest, AGreetingInSeveralPiecesAndLinesIsOneReply)
{
    server.greeting = {"220-Welcome to\r\n220-the sta", "tion's server\r\n", "220 Ready.\r\n"};
    EXPECT_TRUE(ftp.OpenFTPConnection());
    EXPECT_EQ(server.count("USER"), 1u);
    EXPECT_TRUE(logged.has("FTP Connected. Authenticating...station"));
}

TEST_F(FtpClientTest, AServerThatGreetsTwiceGetsOneLogin)
{
    for (const std::vector<std::string>& greeting :
         {std::vector<std::string>{"220 Scripted FTP ready.\r\n", "220 Welcome back.\r\n"},
          std::vector<std::string>{"220 Scripted FTP ready.\r\n220 Welcome back.\r\n"}}) {
        server.greeting = greeting;
        server.commands.clear();
        logged.clear();
        EXPECT_TRUE(ftp.OpenFTPConnection());
        EXPECT_THAT(server.commands, ElementsAre("USER station", "PASS secret", "pwd"));
        EXPECT_TRUE(logged.has("220 Welcome back."));
    }
}

TEST_F(FtpClientTest, AConnectionTheServerClosesEndsTheLoginAtOnce)
{
    server.greeting.clear();
    platform.loop.post([this] { control().peerClose(); }, 50);
    const std::int64_t start = nowMs();

    EXPECT_FALSE(ftp.OpenFTPConnection());

    EXPECT_LT(nowMs() - start, 1000);
    EXPECT_TRUE(logged.has("Connection with 127.0.0.1 closed."));
    EXPECT_TRUE(logged.has("Failed to open FTP: 127.0.0.1"));
    EXPECT_EQ(ftp.ControlConn.ErrorText, "Connection closed by the server");
}

TEST_F(FtpClientTest, AServerThatSkipsThePasswordStepIsServed)
{
    server.scripted["USER"] = {"230 Logged in without a password.\r\n"};
    EXPECT_TRUE(ftp.OpenFTPConnection());
    EXPECT_THAT(server.commands, ElementsAre("USER station", "pwd"));
}

TEST_F(FtpClientTest, AWrongPasswordFailsAtOnce)
{
    window.ui.txtWebPassword.setText("wrong");
    const std::int64_t start = nowMs();

    EXPECT_FALSE(ftp.OpenFTPConnection());

    EXPECT_LT(nowMs() - start, 1000);
    EXPECT_TRUE(logged.has("530 Login incorrect."));
    EXPECT_TRUE(logged.has("Failed to open FTP: 127.0.0.1"));
    EXPECT_EQ(ftp.ControlConn.ErrorText, "530 Login incorrect.");
}

TEST_F(FtpClientTest, AServerThatRefusesAtTheGreetingFailsAtOnce)
{
    server.greeting = {"421 Too many users, try later.\r\n"};
    EXPECT_FALSE(ftp.OpenFTPConnection());
    EXPECT_TRUE(logged.has("421 Too many users, try later."));
    EXPECT_TRUE(logged.has("Failed to open FTP: 127.0.0.1"));
    EXPECT_EQ(server.count("USER"), 0u);
}

TEST_F(FtpClientTest, ASilentServerTimesOutAfterTheServerTimeOut)
{
    server.greeting.clear();
    window.serverTimeOut.set(5);
    const std::int64_t start = nowMs();

    EXPECT_FALSE(ftp.OpenFTPConnection());

    EXPECT_GT(nowMs() - start, 5000);
    EXPECT_LT(nowMs() - start, 5100);
    EXPECT_EQ(ftp.ControlConn.ErrorText, "Timed Out");
    EXPECT_TRUE(logged.has("Failed to open FTP: 127.0.0.1"));
}

TEST_F(FtpClientTest, QuittingEndsTheLoginWaitAtOnce)
{
    server.greeting.clear();
    platform.loop.post([this] { window.waits.Quitting = true; }, 100);
    const std::int64_t start = nowMs();
    EXPECT_TRUE(ftp.OpenFTPConnection()); // no error was recorded
    EXPECT_LT(nowMs() - start, 200);
}

TEST_F(FtpClientTest, NobodyListeningIsASocketError)
{
    window.ui.txtFTP.setText("127.0.0.1:2121");
    EXPECT_FALSE(ftp.OpenFTPConnection());
    EXPECT_TRUE(logged.has("Error Connecting to: 127.0.0.1"));
    EXPECT_TRUE(logged.has("Failed to open FTP: 127.0.0.1"));
    EXPECT_EQ(control().remotePort(), 2121);
}

TEST_F(FtpClientTest, TheControlConnectionsEventsReachTheFtpClient)
{
    ftp.ControlConn.Host = "ftp.example";
    ScriptedPeer peer;
    platform.network.listen("ftp.example", 21, peer);
    control().connect("ftp.example", 21);
    platform.loop.runFor(5);
    control().peerError(10053, "Connection is aborted due to timeout or other failure");
    platform.loop.runFor(5);
    control().peerClose();
    platform.loop.runFor(5);

    EXPECT_EQ(ftp.ControlConn.ErrorText, "Connection is aborted due to timeout or other failure");
    EXPECT_EQ(control().state(), platform::SocketClosed);
    EXPECT_THAT(logged.lines(), ElementsAre("FTP Connection established to: ftp.example", "Waiting for welcome message...",
                                            "Error Connecting to: ftp.example",
                                            "Connection is aborted due to timeout or other failure",
                                            "Connection with ftp.example closed."));
}

struct SettingRow {
    const char* name;
    TextBox WindowControls::*box;
    std::string value;
    std::string logged;
};

void PrintTo(const SettingRow& row, std::ostream* out)
{
    *out << row.name;
}

class UnusableSettingTest : public FtpClientTest, public ::testing::WithParamInterface<SettingRow> {};

TEST_P(UnusableSettingTest, IsLoggedAndNothingIsSent)
{
    const SettingRow& row = GetParam();
    (window.ui.*row.box).setText(row.value);

    EXPECT_FALSE(ftp.OpenFTPConnection());

    EXPECT_EQ(control().connects, 0);
    EXPECT_THAT(logged.lines(), ElementsAre(row.logged));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, UnusableSettingTest,
    ::testing::Values(
        SettingRow{"NoHost", &WindowControls::txtFTP, "", "Unable to open FTP Connection, no Remote Host!"},
        SettingRow{"NoPassword", &WindowControls::txtWebPassword, "", "Unable To open FTP, no password!"},
        SettingRow{"PortZero", &WindowControls::txtFTP, "127.0.0.1:0",
                   "Unable to open FTP Connection to 127.0.0.1:0: The port must be a whole number from 1 to 65535"},
        SettingRow{"PortTooLarge", &WindowControls::txtFTP, "127.0.0.1:65536",
                   "Unable to open FTP Connection to 127.0.0.1:65536: The port must be a whole number from 1 to 65535"},
        SettingRow{"PortNoNumber", &WindowControls::txtFTP, "127.0.0.1:ftp",
                   "Unable to open FTP Connection to 127.0.0.1:ftp: The port must be a whole number from 1 to 65535"},
        SettingRow{"UserWithLineBreak", &WindowControls::txtWebUsername, "station\r\nDELE index.htm",
                   "Unable To open FTP, the user name or the password holds a line break!"},
        SettingRow{"PasswordWithNul", &WindowControls::txtWebPassword, std::string("sec\0ret", 7),
                   "Unable To open FTP, the user name or the password holds a line break!"}),
    [](const ::testing::TestParamInfo<SettingRow>& info) { return std::string(info.param.name); });

// ---- Replies and commands ----

TEST_F(FtpClientTest, RepliesArrivingTogetherAreEachHandledOnce)
{
    ftp.HandleFtpReply("150 Ok to send data.\r\n226 Transfer complete.\r\n");
    EXPECT_THAT(logged.lines(), ElementsAre("150 Ok to send data.", "226 Transfer complete."));
    EXPECT_EQ(ftp.ControlConn.LastReply, "226 Transfer complete.");
}

TEST_F(FtpClientTest, TextWithoutACodeIsLoggedAsAServerResponse)
{
    ftp.HandleFtpReply(std::string("\xFF\xFE garbage\0\r\n", 13));
    EXPECT_THAT(logged.lines(), ElementsAre(std::string("FTP Server response: \xFF\xFE garbage\0", 32),
                                            std::string("\xFF\xFE garbage\0", 11)));
}

TEST_F(FtpClientTest, AReplyWithoutLineEndWaitsAndCostsBoundedMemory)
{
    ASSERT_TRUE(ftp.OpenFTPConnection());
    logged.clear();
    ftp.HandleFtpReply("250 " + std::string(1 << 20, 'x'));
    EXPECT_THAT(logged.lines(), IsEmpty());
    ftp.HandleFtpReply("\r\n");
    ASSERT_EQ(logged.lines().size(), 0u); // 250 is read silently
    EXPECT_EQ(ftp.ControlConn.LastReply.size(), FtpReplyReader::kMaxLineBytes);
}

TEST_F(FtpClientTest, ACommandConcludesOnItsReply)
{
    ASSERT_TRUE(ftp.OpenFTPConnection());
    EXPECT_TRUE(ftp.SendFtpCommandAndWait(control(), "CWD /pages/", ftp.ControlConn));
    EXPECT_EQ(ftp.ControlConn.LastReply, "250 Directory successfully changed.");
}

TEST_F(FtpClientTest, ARefusalFailsTheCommandAtOnceAndTheConnectionTakesNoMore)
{
    ASSERT_TRUE(ftp.OpenFTPConnection());
    server.scripted["CWD"] = {"550 Failed to change directory.\r\n"};
    const std::int64_t start = nowMs();

    EXPECT_FALSE(ftp.SendFtpCommandAndWait(control(), "CWD /missing/", ftp.ControlConn));
    EXPECT_LT(nowMs() - start, 1000);
    EXPECT_EQ(ftp.ControlConn.ErrorText, "550 Failed to change directory.");

    const std::string sentBefore = control().sent;
    EXPECT_FALSE(ftp.SendFtpCommandAndWait(control(), "PASV", ftp.ControlConn));
    EXPECT_EQ(control().sent, sentBefore);
}

TEST_F(FtpClientTest, AnUnansweredCommandTimesOut)
{
    ASSERT_TRUE(ftp.OpenFTPConnection());
    server.scripted["CWD"] = {""};
    window.serverTimeOut.set(3);
    const std::int64_t start = nowMs();
    EXPECT_FALSE(ftp.SendFtpCommandAndWait(control(), "CWD /pages/", ftp.ControlConn));
    EXPECT_GT(nowMs() - start, 3000);
    EXPECT_LT(nowMs() - start, 3100);
    EXPECT_EQ(ftp.ControlConn.ErrorText, "Timed Out");
}

TEST_F(FtpClientTest, ACommandHoldingALineBreakIsNeverSent)
{
    ASSERT_TRUE(ftp.OpenFTPConnection());
    const std::string sentBefore = control().sent;
    EXPECT_FALSE(ftp.SendFtpCommandAndWait(control(), "STOR now.htm\r\nDELE index.htm", ftp.ControlConn));
    EXPECT_EQ(control().sent, sentBefore);
    EXPECT_TRUE(logged.has("**FTP STOR NOT SENT: it holds a line break**"));
}

TEST_F(FtpClientTest, NoCommandWithoutAConnection)
{
    EXPECT_FALSE(ftp.SendFtpCommandAndWait(control(), "PASV", ftp.ControlConn));
    EXPECT_EQ(control().sent, "");
}

// ---- The passive data connection ----

class PassiveReplyTest : public FtpClientTest {
protected:
    void SetUp() override { ASSERT_TRUE(ftp.OpenFTPConnection()); }

    // A listener where a reply may send the client instead of the server.
    ScriptedPeer elsewhere;
};

TEST_F(PassiveReplyTest, ConnectsTheDataSocketToThePortTheReplyNames)
{
    EXPECT_TRUE(ftp.SendFtpCommandAndWait(control(), "PASV", ftp.ControlConn));
    EXPECT_EQ(data().state(), platform::SocketConnected);
    EXPECT_EQ(data().remoteHost(), "127.0.0.1");
    EXPECT_EQ(data().remotePort(), ScriptedFtpServer::kDataPort);
    EXPECT_TRUE(ftp.PasvReplySeen);
    EXPECT_TRUE(logged.has("Creating Data Socket: 127.0.0.1:30001"));
    EXPECT_TRUE(logged.has("FTP Data connection made"));
}

TEST_F(PassiveReplyTest, AnotherHostInTheReplyIsNeverContacted)
{
    platform.network.listen("127.0.0.2", ScriptedFtpServer::kDataPort, elsewhere);
    server.scripted["PASV"] = {"227 Entering Passive Mode (127,0,0,2,117,49).\r\n"};

    EXPECT_TRUE(ftp.SendFtpCommandAndWait(control(), "PASV", ftp.ControlConn));

    EXPECT_EQ(data().state(), platform::SocketConnected);
    EXPECT_EQ(data().remoteHost(), "127.0.0.1");
    EXPECT_TRUE(elsewhere.requests.empty());
}

struct PasvRow {
    const char* name;
    std::string reply;
    bool logsAddress;
};

void PrintTo(const PasvRow& row, std::ostream* out)
{
    *out << row.name;
}

class UnusablePassiveReplyTest : public PassiveReplyTest, public ::testing::WithParamInterface<PasvRow> {};

TEST_P(UnusablePassiveReplyTest, ConcludesThePasvButOpensNoDataConnection)
{
    server.scripted["PASV"] = {GetParam().reply};
    EXPECT_TRUE(ftp.SendFtpCommandAndWait(control(), "PASV", ftp.ControlConn));
    EXPECT_EQ(data().connects, 0);
    EXPECT_EQ(logged.holds("**ERROR INIT DATA SOCK"), GetParam().logsAddress);
}

INSTANTIATE_TEST_SUITE_P(Replies, UnusablePassiveReplyTest,
                         ::testing::Values(PasvRow{"NoParentheses", "227 Entering Passive Mode 127,0,0,1,117,49\r\n", false},
                                           PasvRow{"ThreeNumbers", "227 (1,2,3)\r\n", true},
                                           PasvRow{"Letters", "227 (a,b,c,d,e,f)\r\n", true},
                                           PasvRow{"NumberAbove255", "227 (256,0,0,1,1,1)\r\n", true},
                                           PasvRow{"NegativeNumber", "227 (127,0,0,1,-1,5)\r\n", true},
                                           PasvRow{"NoComma", "227 (garbage)\r\n", false}),
                         [](const ::testing::TestParamInfo<PasvRow>& info) { return std::string(info.param.name); });

TEST_F(PassiveReplyTest, ClosingTheConnectionClosesBothSockets)
{
    ASSERT_TRUE(ftp.SendFtpCommandAndWait(control(), "PASV", ftp.ControlConn));
    ftp.CloseFtpConnection();
    EXPECT_EQ(control().state(), platform::SocketClosed);
    EXPECT_EQ(data().state(), platform::SocketClosed);
}

} // namespace
} // namespace tv::test
