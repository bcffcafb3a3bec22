// The FTP session alone against the scripted FTP server: the login, the
// commands and their replies, the passive data connection.
#include "ftp/ftp_session.h"

#include "fake_platform.h"
#include "ftp_peer.h"
#include "log_recorder.h"
#include "temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class FtpSessionTest : public ::testing::Test {
protected:
    FtpSessionTest() { folder.write("now.htm", "<html>now</html>"); }

    bool open() { return session.open(account); }
    FtpStore storePage() { return session.store(folder / "now.htm", "now.htm"); }
    std::int64_t nowMs() const { return platform.clock.monotonicMs(); }
    // The session's two sockets, made in this order.
    FakeSocket& control() { return *platform.network.sockets.at(0); }
    FakeSocket& data() { return *platform.network.sockets.at(1); }

    TempFolder folder;
    FakePlatform platform;
    WindowWaits waits{platform.loop};
    ListBox history;
    ActivityLog log{history, platform.clock, folder.path()};
    LogRecorder logged{log};
    ServerTimeOut timeOut{platform.clock};
    FtpAccount account{ScriptedFtpServer::kHost, "station", "secret", FtpSecurity::Plain, ""};
    ScriptedFtpServer server{platform.network};
    FtpSession session{platform, log, waits, timeOut, platform.dialogs};
};

// ---- Logging in ----

TEST_F(FtpSessionTest, LogsInThroughTheReplyChain)
{
    EXPECT_TRUE(open());

    EXPECT_EQ(control().sent, "USER station\r\nPASS secret\r\npwd\r\n");
    EXPECT_EQ(control().state(), platform::SocketConnected);
    EXPECT_TRUE(session.isConnected());
    EXPECT_EQ(session.failure(), "");
    EXPECT_EQ(control().remotePort(), 21);
    EXPECT_THAT(logged.lines(),
                ElementsAre("Connecting to FTP: 127.0.0.1 (Port 21)", "FTP Connection established to: 127.0.0.1",
                            "Waiting for welcome message...", "FTP Connected. Authenticating...station",
                            "FTP asking for password", "Sending FTP Pass =*******", "FTP Login Successful."));
    EXPECT_FALSE(logged.holds("secret"));
}

TEST_F(FtpSessionTest, AGreetingInSeveralPiecesAndLinesIsOneReply)
{
    server.greeting = {"220-Welcome to\r\n220-the sta", "tion's server\r\n", "220 Ready.\r\n"};
    EXPECT_TRUE(open());
    EXPECT_EQ(server.count("USER"), 1u);
    EXPECT_TRUE(logged.has("FTP Connected. Authenticating...station"));
}

TEST_F(FtpSessionTest, AServerThatGreetsTwiceGetsOneLogin)
{
    for (const std::vector<std::string>& greeting :
         {std::vector<std::string>{"220 Scripted FTP ready.\r\n", "220 Welcome back.\r\n"},
          std::vector<std::string>{"220 Scripted FTP ready.\r\n220 Welcome back.\r\n"}}) {
        server.greeting = greeting;
        server.commands.clear();
        logged.clear();
        EXPECT_TRUE(open());
        EXPECT_THAT(server.commands, ElementsAre("USER station", "PASS secret", "pwd"));
        EXPECT_TRUE(logged.has("220 Welcome back."));
    }
}

TEST_F(FtpSessionTest, AConnectionTheServerClosesEndsTheLoginAtOnce)
{
    server.greeting.clear();
    platform.loop.post([this] { control().peerClose(); }, 50);
    const std::int64_t start = nowMs();

    EXPECT_FALSE(open());

    EXPECT_LT(nowMs() - start, 1000);
    EXPECT_TRUE(logged.has("Connection with 127.0.0.1 closed."));
    EXPECT_TRUE(logged.has("Failed to open FTP: 127.0.0.1"));
    EXPECT_EQ(session.failure(), "Connection closed by the server");
}

TEST_F(FtpSessionTest, AServerThatSkipsThePasswordStepIsServed)
{
    server.scripted["USER"] = {"230 Logged in without a password.\r\n"};
    EXPECT_TRUE(open());
    EXPECT_THAT(server.commands, ElementsAre("USER station", "pwd"));
}

TEST_F(FtpSessionTest, AWrongPasswordFailsAtOnce)
{
    account.password = "wrong";
    const std::int64_t start = nowMs();

    EXPECT_FALSE(open());

    EXPECT_LT(nowMs() - start, 1000);
    EXPECT_TRUE(logged.has("530 Login incorrect."));
    EXPECT_TRUE(logged.has("Failed to open FTP: 127.0.0.1"));
    EXPECT_EQ(session.failure(), "530 Login incorrect.");
    EXPECT_TRUE(session.isClosed());
}

TEST_F(FtpSessionTest, AServerThatRefusesAtTheGreetingFailsAtOnce)
{
    server.greeting = {"421 Too many users, try later.\r\n"};
    EXPECT_FALSE(open());
    EXPECT_TRUE(logged.has("421 Too many users, try later."));
    EXPECT_TRUE(logged.has("Failed to open FTP: 127.0.0.1"));
    EXPECT_EQ(server.count("USER"), 0u);
}

TEST_F(FtpSessionTest, ASilentServerTimesOutAfterTheServerTimeOut)
{
    server.greeting.clear();
    timeOut.set(5);
    const std::int64_t start = nowMs();

    EXPECT_FALSE(open());

    EXPECT_GT(nowMs() - start, 5000);
    EXPECT_LT(nowMs() - start, 5100);
    EXPECT_EQ(session.failure(), "Timed Out");
    EXPECT_TRUE(logged.has("Failed to open FTP: 127.0.0.1"));
}

TEST_F(FtpSessionTest, QuittingEndsTheLoginWaitAtOnce)
{
    server.greeting.clear();
    platform.loop.post([this] { waits.Quitting = true; }, 100);
    const std::int64_t start = nowMs();
    EXPECT_TRUE(open()); // no error was recorded
    EXPECT_LT(nowMs() - start, 200);
}

TEST_F(FtpSessionTest, NobodyListeningIsASocketError)
{
    account.address = "127.0.0.1:2121";
    EXPECT_FALSE(open());
    EXPECT_TRUE(logged.has("Error Connecting to: 127.0.0.1"));
    EXPECT_TRUE(logged.has("Failed to open FTP: 127.0.0.1"));
    EXPECT_EQ(control().remotePort(), 2121);
}

TEST_F(FtpSessionTest, TheControlConnectionsEventsReachTheSession)
{
    ASSERT_TRUE(open());
    logged.clear();
    control().peerError(10053, "Connection is aborted due to timeout or other failure");
    platform.loop.runFor(5);
    control().peerClose();
    platform.loop.runFor(5);

    EXPECT_EQ(session.failure(), "Connection is aborted due to timeout or other failure");
    EXPECT_EQ(control().state(), platform::SocketClosed);
    EXPECT_THAT(logged.lines(), ElementsAre("Error Connecting to: 127.0.0.1",
                                            "Connection is aborted due to timeout or other failure",
                                            "Connection with 127.0.0.1 closed."));
}

struct AccountRow {
    const char* name;
    std::string FtpAccount::*field;
    std::string value;
    std::string logged;
};

void PrintTo(const AccountRow& row, std::ostream* out)
{
    *out << row.name;
}

class UnusableAccountTest : public FtpSessionTest, public ::testing::WithParamInterface<AccountRow> {};

TEST_P(UnusableAccountTest, IsLoggedAndNothingIsSent)
{
    const AccountRow& row = GetParam();
    account.*row.field = row.value;

    EXPECT_FALSE(open());

    EXPECT_EQ(control().connects, 0);
    EXPECT_THAT(logged.lines(), ElementsAre(row.logged));
}

INSTANTIATE_TEST_SUITE_P(
    Accounts, UnusableAccountTest,
    ::testing::Values(
        AccountRow{"NoHost", &FtpAccount::address, "", "Unable to open FTP Connection, no Remote Host!"},
        AccountRow{"NoPassword", &FtpAccount::password, "", "Unable To open FTP, no password!"},
        AccountRow{"PortZero", &FtpAccount::address, "127.0.0.1:0",
                   "Unable to open FTP Connection to 127.0.0.1:0: The port must be a whole number from 1 to 65535"},
        AccountRow{"PortTooLarge", &FtpAccount::address, "127.0.0.1:65536",
                   "Unable to open FTP Connection to 127.0.0.1:65536: The port must be a whole number from 1 to 65535"},
        AccountRow{"PortNoNumber", &FtpAccount::address, "127.0.0.1:ftp",
                   "Unable to open FTP Connection to 127.0.0.1:ftp: The port must be a whole number from 1 to 65535"},
        AccountRow{"UserWithLineBreak", &FtpAccount::user, "station\r\nDELE index.htm",
                   "Unable To open FTP, the user name or the password holds a line break!"},
        AccountRow{"PasswordWithNul", &FtpAccount::password, std::string("sec\0ret", 7),
                   "Unable To open FTP, the user name or the password holds a line break!"}),
    [](const ::testing::TestParamInfo<AccountRow>& info) { return std::string(info.param.name); });

// ---- Replies and commands ----

class LoggedInTest : public FtpSessionTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(open());
        logged.clear();
    }
};

TEST_F(LoggedInTest, RepliesArrivingTogetherAreEachHandledOnce)
{
    control().peerSend("150 Ok to send data.\r\n226 Transfer complete.\r\n");
    platform.loop.runFor(5);
    EXPECT_THAT(logged.lines(), ElementsAre("150 Ok to send data.", "226 Transfer complete."));
}

TEST_F(LoggedInTest, TextWithoutACodeIsLoggedAsAServerResponse)
{
    control().peerSend(std::string("\xFF\xFE garbage\0\r\n", 13));
    platform.loop.runFor(5);
    EXPECT_THAT(logged.lines(), ElementsAre(std::string("FTP Server response: \xFF\xFE garbage\0", 32),
                                            std::string("\xFF\xFE garbage\0", 11)));
}

TEST_F(LoggedInTest, AReplyWithoutLineEndWaitsAndCostsBoundedMemory)
{
    control().peerSend("250 " + std::string(1 << 20, 'x'));
    platform.loop.runFor(5);
    EXPECT_THAT(logged.lines(), IsEmpty());
    control().peerSend("\r\n");
    platform.loop.runFor(5);
    ASSERT_EQ(logged.lines().size(), 0u); // 250 is read silently
    EXPECT_EQ(session.failure(), "");

    // A refusal that long is kept, and told, at the bounded length.
    control().peerSend("550 " + std::string(1 << 20, 'x') + "\r\n");
    platform.loop.runFor(5);
    EXPECT_EQ(session.failure().size(), FtpReplyReader::kMaxLineBytes);
    ASSERT_EQ(logged.lines().size(), 1u);
    EXPECT_EQ(logged.lines()[0].size(), FtpReplyReader::kMaxLineBytes);
}

TEST_F(LoggedInTest, ACommandConcludesOnItsReply)
{
    const std::int64_t start = nowMs();
    EXPECT_TRUE(session.enterFolder("/pages/"));
    EXPECT_LT(nowMs() - start, 1000);
    EXPECT_EQ(server.commands.back(), "CWD /pages/");
    EXPECT_EQ(session.failure(), "");
    // The session is in the folder now: entering it again sends nothing.
    EXPECT_TRUE(session.enterFolder("/pages/"));
    EXPECT_EQ(server.count("CWD"), 1u);
}

TEST_F(LoggedInTest, ARefusalFailsTheCommandAtOnceAndTheConnectionTakesNoMore)
{
    server.scripted["CWD"] = {"550 Failed to change directory.\r\n"};
    const std::int64_t start = nowMs();

    EXPECT_FALSE(session.enterFolder("/missing/"));
    EXPECT_LT(nowMs() - start, 1000);
    EXPECT_EQ(session.failure(), "550 Failed to change directory.");

    const std::string sentBefore = control().sent;
    EXPECT_EQ(storePage(), FtpStore::Failed);
    EXPECT_EQ(control().sent, sentBefore);
}

TEST_F(LoggedInTest, AnUnansweredCommandTimesOut)
{
    server.scripted["CWD"] = {""};
    timeOut.set(3);
    const std::int64_t start = nowMs();
    EXPECT_FALSE(session.enterFolder("/pages/"));
    EXPECT_GT(nowMs() - start, 3000);
    EXPECT_LT(nowMs() - start, 3100);
    EXPECT_EQ(session.failure(), "Timed Out");
    EXPECT_TRUE(session.outOfStep());
}

TEST_F(LoggedInTest, ACommandHoldingALineBreakIsNeverSent)
{
    const std::string sentBefore = control().sent;
    EXPECT_EQ(session.store(folder / "now.htm", "now.htm\r\nDELE index.htm"), FtpStore::Failed);
    // Only the passive request that comes first went out.
    EXPECT_EQ(control().sent, sentBefore + "PASV\r\n");
    EXPECT_TRUE(logged.has("**FTP STOR NOT SENT: it holds a line break**"));
}

TEST_F(FtpSessionTest, NoCommandWithoutAConnection)
{
    EXPECT_EQ(storePage(), FtpStore::Failed);
    EXPECT_EQ(control().sent, "");
}

// ---- The passive data connection ----

class PassiveReplyTest : public LoggedInTest {
protected:
    // A listener where a reply may send the client instead of the server.
    ScriptedPeer elsewhere;
};

TEST_F(PassiveReplyTest, ConnectsTheDataSocketToThePortTheReplyNames)
{
    EXPECT_EQ(storePage(), FtpStore::Stored);
    EXPECT_EQ(data().connects, 1);
    EXPECT_EQ(data().remoteHost(), "127.0.0.1");
    EXPECT_EQ(data().remotePort(), ScriptedFtpServer::kDataPort);
    EXPECT_EQ(server.stored["/now.htm"], "<html>now</html>\r\n");
    EXPECT_TRUE(logged.has("Creating Data Socket: 127.0.0.1:30001"));
    EXPECT_TRUE(logged.has("FTP Data connection made"));
}

TEST_F(PassiveReplyTest, AnotherHostInTheReplyIsNeverContacted)
{
    platform.network.listen("127.0.0.2", ScriptedFtpServer::kDataPort, elsewhere);
    server.scripted["PASV"] = {"227 Entering Passive Mode (127,0,0,2,117,49).\r\n"};

    EXPECT_EQ(storePage(), FtpStore::Stored);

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
    EXPECT_EQ(storePage(), FtpStore::NoDataConnection);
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

// A STOR refused for good leaves the data connection the PASV opened.
TEST_F(PassiveReplyTest, ClosingTheSessionClosesBothSockets)
{
    const std::vector<std::pair<const char*, std::function<void()>>> closes{
        {"close", [this] { session.close(); }}, {"closeForShutdown", [this] { session.closeForShutdown(); }}};
    for (const auto& [name, close] : closes) {
        ASSERT_TRUE(open()) << name;
        server.scripted["STOR"] = {"553 Could not create file.\r\n"};
        ASSERT_EQ(storePage(), FtpStore::Refused) << name;
        ASSERT_EQ(data().state(), platform::SocketConnected) << name;
        close();
        EXPECT_EQ(control().state(), platform::SocketClosed) << name;
        EXPECT_EQ(data().state(), platform::SocketClosed) << name;
        EXPECT_TRUE(session.isClosed()) << name;
    }
}

} // namespace
} // namespace tv::test
