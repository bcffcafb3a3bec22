/*
 * Tests the FTP page upload by calling webServer.upload against a scripted server, then checking
 * the commands it saw, the files it holds, the log lines and the control socket's state. A
 * successful upload is expected to store the page beside its target under a dot-prefixed ".tvpart"
 * name and then rename it over the real name with RNFR and RNTO. The parameterised suites cover
 * how the remote path box picks the folder and name, how a failed data connection removes the
 * temporary file, how the pace of a transfer interacts with the server time-out, and the fallback
 * to storing straight under the name when a server refuses the temporary name or the rename. Each
 * test starts from SetUp's two local pages and an open connection whose login traffic and log have
 * been cleared.
 */
#include "web_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// Each test gets its own fixture, and SetUp runs before every body, so each test begins with an
// open connection and empty records.
class FtpUploadTest : public ::testing::Test, public WebWindow {
protected:
    void SetUp() override
    {
        // The RemoteNameTest rows show that local.htm takes its remote name from the path box,
        // while SongHistory.htm keeps its own name.
        folder.write("local.htm", "<html>now</html>");
        folder.write("SongHistory.htm", "<html>history</html>");
        // A fatal failure here skips the test body, so no test runs without an open connection.
        ASSERT_TRUE(webServer.open());
        // The log is cleared only after open(), so the login commands (USER, PASS and pwd, seen
        // again when RenameRefusedTest reconnects) never appear in the expected command lists.
        server.commands.clear();
        logged.clear();
    }

    std::filesystem::path localPage() const { return folder / "local.htm"; }
    // Whether `first` was logged, and before `second`.
    bool loggedBefore(const std::string& first, const std::string& second) const
    {
        // If indexOf reports a missing line at or past the end of lines(), then keeping b inside
        // the log and requiring a < b makes a missing line of either kind give false.
        const std::size_t a = logged.indexOf(first);
        const std::size_t b = logged.indexOf(second);
        return b < logged.lines().size() && a < b;
    }
};

TEST_F(FtpUploadTest, StoresThePageUnderTheRemotePathsName)
{
    // An existing page lets the test show that the rename replaces it and leaves only one file
    // behind.
    server.stored["/pages/now.htm"] = "<html>before</html>\r\n";

    // With no name given, local.htm takes "now.htm" and the folder "/pages/" from the remote path
    // box.
    EXPECT_TRUE(webServer.upload(localPage(), ""));

    // Stored beside the page under a temporary name, then renamed over it.
    EXPECT_THAT(server.commands, ElementsAre("CWD /pages/", "PASV", "STOR .now.htm.tvpart", "RNFR .now.htm.tvpart",
                                             "RNTO now.htm"));
    // The page arrives with a CRLF appended, and only the final name remains; the temporary file
    // was renamed away.
    EXPECT_THAT(server.stored, ElementsAre(Pair("/pages/now.htm", "<html>now</html>\r\n")));
    // The connection stays in the page's folder.
    EXPECT_TRUE(ftp.enterFolder("/pages/"));
    // Entering the folder the connection is already in sends no second CWD.
    EXPECT_EQ(server.count("CWD"), 1u);
    // Told only once the server has confirmed the file and the rename.
    EXPECT_TRUE(loggedBefore("226 Transfer complete.", "Uploaded now.htm to 127.0.0.1 /pages/"));
    EXPECT_FALSE(logged.holds("resume"));
    EXPECT_FALSE(upload.anyFailed());
    EXPECT_TRUE(logged.has("Data Sent Successfully to: 127.0.0.1"));
    EXPECT_TRUE(window.ui.CmdUpdate.enabled());
}

TEST_F(FtpUploadTest, ASecondUploadOnTheConnectionStaysInTheFolder)
{
    ASSERT_TRUE(webServer.upload(localPage(), ""));
    EXPECT_TRUE(webServer.upload(folder / "SongHistory.htm", ""));
    EXPECT_THAT(server.commands,
                ElementsAre("CWD /pages/", "PASV", "STOR .now.htm.tvpart", "RNFR .now.htm.tvpart", "RNTO now.htm",
                            "PASV", "STOR .SongHistory.htm.tvpart", "RNFR .SongHistory.htm.tvpart",
                            "RNTO SongHistory.htm"));
    EXPECT_EQ(server.stored["/pages/SongHistory.htm"], "<html>history</html>\r\n");
}

// The page is 200,000 bytes plus the 2-byte CRLF, 200,002 in all, sent in 65,536-byte pieces.
TEST_F(FtpUploadTest, EveryByteGoesOutAndTheProgressIsTold)
{
    std::string page(200'000, '\0');
    for (std::size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<char>(i % 256);
    folder.write("local.htm", page);

    EXPECT_TRUE(webServer.upload(localPage(), ""));

    EXPECT_EQ(server.stored["/pages/now.htm"], page + "\r\n");
    // After the first piece, 200,002 − 65,536 = 134,466 bytes remain.
    EXPECT_TRUE(logged.has("Uploaded 65536 bytes, with 134466 bytes left, to: 127.0.0.1"));
    // Three full pieces take 196,608 bytes, so the last piece is 200,002 − 196,608 = 3,394 bytes.
    EXPECT_TRUE(logged.has("Uploaded 3394 bytes, with 0 bytes left, to: 127.0.0.1"));
}

// One row of the remote-name table; name becomes the gtest parameter name, and commands is the
// exact command list expected.
struct NameRow {
    const char* name;
    std::string localName;
    std::string remoteName; // given by the caller
    std::string remotePath; // the web tab's box
    std::vector<std::string> commands;
};

// gtest calls this to print the parameter in test output, so a failure shows the row's name
// instead of a dump of its bytes.
void PrintTo(const NameRow& row, std::ostream* out)
{
    *out << row.name;
}

class RemoteNameTest : public FtpUploadTest, public ::testing::WithParamInterface<NameRow> {};

TEST_P(RemoteNameTest, ChoosesTheFolderAndTheName)
{
    const NameRow& row = GetParam();
    window.ui.txtRemotePath.setText(row.remotePath);
    folder.write(row.localName, "page");

    // Only the commands are checked here; rows with no name or a line break may fail, and the
    // return value is not asserted.
    webServer.upload(folder / row.localName, row.remoteName);

    EXPECT_EQ(server.commands, row.commands);
}

// The rows split the path at its last slash: "/a b/c d.htm" gives CWD "/a b/" and the name "c
// d.htm", and "/x/../y.htm" is passed on unchanged. With no slash there is no CWD. An empty name
// gives a bare STOR with no rename. A path holding CRLF sends nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Names, RemoteNameTest,
    ::testing::Values(
        NameRow{"LocalPageTakesTheRemotePath", "local.htm", "", "/pages/now.htm",
                {"CWD /pages/", "PASV", "STOR .now.htm.tvpart", "RNFR .now.htm.tvpart", "RNTO now.htm"}},
        NameRow{"LocalPageInAnyCaseIgnoresAGivenName", "LOCAL.HTM", "given.htm", "/pages/now.htm",
                {"CWD /pages/", "PASV", "STOR .now.htm.tvpart", "RNFR .now.htm.tvpart", "RNTO now.htm"}},
        NameRow{"AGivenNameIsUsedAsItStands", "table.htm", "ATableUK.htm", "/pages/now.htm",
                {"CWD /pages/", "PASV", "STOR .ATableUK.htm.tvpart", "RNFR .ATableUK.htm.tvpart", "RNTO ATableUK.htm"}},
        NameRow{"OtherwiseTheFilesOwnName", "SongHistory.htm", "", "/pages/now.htm",
                {"CWD /pages/", "PASV", "STOR .SongHistory.htm.tvpart", "RNFR .SongHistory.htm.tvpart",
                 "RNTO SongHistory.htm"}},
        NameRow{"RootFolder", "local.htm", "", "/now.htm",
                {"CWD /", "PASV", "STOR .now.htm.tvpart", "RNFR .now.htm.tvpart", "RNTO now.htm"}},
        NameRow{"BlanksInFolderAndName", "local.htm", "", "/a b/c d.htm",
                {"CWD /a b/", "PASV", "STOR .c d.htm.tvpart", "RNFR .c d.htm.tvpart", "RNTO c d.htm"}},
        NameRow{"DotDotIsTheServersToJudge", "local.htm", "", "/x/../y.htm",
                {"CWD /x/../", "PASV", "STOR .y.htm.tvpart", "RNFR .y.htm.tvpart", "RNTO y.htm"}},
        // No name: nothing to rename; the STOR goes as it stands, for the server to judge.
        NameRow{"DoubleSlash", "local.htm", "", "//", {"CWD //", "PASV", "STOR "}},
        NameRow{"NoSlashNoFolderAndNoName", "local.htm", "", "no-slash.htm", {"PASV", "STOR "}},
        NameRow{"EmptyPath", "local.htm", "", "", {"PASV", "STOR "}},
        NameRow{"LineBreakInThePathIsNeverSent", "local.htm", "", "/pages/\r\nDELE x/now.htm", {}}),
    [](const ::testing::TestParamInfo<NameRow>& info) { return std::string(info.param.name); });

TEST_F(FtpUploadTest, AnEmptyPageIsNotStored)
{
    folder.write("local.htm", "");
    // An empty local page is refused before any STOR is sent.
    EXPECT_FALSE(webServer.upload(localPage(), ""));
    EXPECT_TRUE(logged.has(localPage().string() + " has ZERO length!"));
    EXPECT_EQ(server.count("STOR"), 0u);
}

TEST_F(FtpUploadTest, AStoreRefusedIsAFailureAndResetsTheConnection)
{
    // There are two refusals because the TemporaryNameRefused row shows that a 553 on the
    // temporary name is followed by a plain STOR; the second reply refuses that one as well.
    server.scripted["STOR"] = {"553 Could not create file.\r\n", "553 Could not create file.\r\n"};
    const std::int64_t start = nowMs();

    EXPECT_FALSE(webServer.upload(localPage(), ""));

    // A refusal ends the upload at once, without waiting for a time-out.
    EXPECT_LT(nowMs() - start, 1000);
    EXPECT_TRUE(logged.has("553 Could not create file."));
    EXPECT_TRUE(logged.has("Failed when uploading: /pages/ now.htm (553 Could not create file.)"));
    EXPECT_TRUE(logged.has("Owing to Errors, FTP Connection being reset"));
    EXPECT_EQ(control().state(), platform::SocketClosed);
    EXPECT_FALSE(logged.holds("Uploaded now.htm"));
}

TEST_F(FtpUploadTest, AFolderThatCannotBeEnteredStoresNothing)
{
    // A refused CWD stops the upload before PASV, and the connection is closed.
    server.scripted["CWD"] = {"550 Failed to change directory.\r\n"};
    EXPECT_FALSE(webServer.upload(localPage(), ""));
    EXPECT_THAT(server.commands, ElementsAre("CWD /pages/"));
    EXPECT_TRUE(server.stored.empty());
    EXPECT_EQ(control().state(), platform::SocketClosed);
}

TEST_F(FtpUploadTest, ARefusedPassiveModeFailsAtOnce)
{
    server.scripted["PASV"] = {"425 Can't open data connection.\r\n"};
    EXPECT_FALSE(webServer.upload(localPage(), ""));
    EXPECT_EQ(server.count("STOR"), 0u);
    EXPECT_TRUE(logged.has("Owing to Errors, FTP Connection being reset"));
}

TEST_F(FtpUploadTest, AnUnansweredCommandTimesOutAndResetsTheConnection)
{
    // An empty scripted reply means the server never answers PASV, so the command can only end by
    // time-out.
    server.scripted["PASV"] = {""};
    // Two here means about two seconds: AConfirmationThatNeverComes measures between 2,000 and
    // 2,500 ms with the same setting.
    window.serverTimeOut.set(2);
    EXPECT_FALSE(webServer.upload(localPage(), ""));
    EXPECT_TRUE(logged.has("Timed out when uploading: /pages/ now.htm"));
    EXPECT_TRUE(logged.has("Owing to Errors, FTP Connection being reset"));
    EXPECT_EQ(control().state(), platform::SocketClosed);
}

TEST_F(FtpUploadTest, APassiveReplyWithoutAddressLeavesNoDataSocket)
{
    server.scripted["PASV"] = {"227 Entering Passive Mode.\r\n"};
    EXPECT_FALSE(webServer.upload(localPage(), ""));
    EXPECT_TRUE(logged.has("**UNEXPECTED - NO DATA SCK!"));
    EXPECT_EQ(server.count("STOR"), 0u);
    // Unlike the other failures, a PASV reply that gives no address leaves the control connection
    // open.
    EXPECT_EQ(control().state(), platform::SocketConnected);
}

TEST_F(FtpUploadTest, ADataConnectionDroppedMidTransferStoresNothing)
{
    server.dropDataAfter = 1;
    EXPECT_FALSE(webServer.upload(localPage(), ""));
    EXPECT_TRUE(logged.has("SOCKET ENCOUNTERED AN ERROR Connection reset by peer"));
    EXPECT_TRUE(server.stored.empty());
    EXPECT_TRUE(logged.has("Owing to Errors, FTP Connection being reset"));
}

// ---- A data connection that fails ----

struct DataFailureRow {
    const char* name;
    // Sets up the failure on the server before the upload starts.
    std::function<void(ScriptedFtpServer&)> arrange;
    std::string told;    // the failure, with its reason
    std::string removal; // what became of the temporary file
    // The files the server is expected to hold once the upload has failed.
    std::map<std::string, std::string> left;
};

void PrintTo(const DataFailureRow& row, std::ostream* out)
{
    *out << row.name;
}

class DataFailureTest : public FtpUploadTest, public ::testing::WithParamInterface<DataFailureRow> {};

// The failure is told with its reason; the temporary file the server made is
// removed while the server still answers, and the old page stays.
TEST_P(DataFailureTest, IsToldAndTheTemporaryFileRemoved)
{
    const DataFailureRow& row = GetParam();
    server.stored["/pages/now.htm"] = "old";
    row.arrange(server);

    EXPECT_FALSE(webServer.upload(localPage(), ""));
    // Running the loop after upload() returns lets any late events happen, so the exact command
    // list also shows nothing was sent afterwards.
    platform.loop.runFor(100);

    // The sequence includes no RNFR: a failed transfer is deleted, never renamed over the page.
    EXPECT_THAT(server.commands, ElementsAre("CWD /pages/", "PASV", "STOR .now.htm.tvpart", "DELE .now.htm.tvpart"));
    EXPECT_EQ(server.stored, row.left);
    EXPECT_EQ(logged.startingWith("Failed when uploading:"), std::vector<std::string>{row.told});
    EXPECT_TRUE(loggedBefore(row.told, row.removal));
    // The temporary file is removed before the reset, while the control connection can still carry
    // the DELE.
    EXPECT_TRUE(loggedBefore(row.removal, "Owing to Errors, FTP Connection being reset"));
    EXPECT_FALSE(logged.holds("Uploaded now.htm"));
    EXPECT_TRUE(upload.anyFailed());
    EXPECT_EQ(control().state(), platform::SocketClosed);
}

const std::map<std::string, std::string> kOldPageAlone{{"/pages/now.htm", "old"}};
// The success message for the DELE that TemporaryFileNotRemovable expects to be replaced by its
// refusal.
const char* const kRemoved = "Removed the temporary file .now.htm.tvpart from 127.0.0.1 /pages/";

INSTANTIATE_TEST_SUITE_P(
    Failures, DataFailureTest,
    ::testing::Values(
        DataFailureRow{"DroppedMidTransfer", [](ScriptedFtpServer& s) { s.dropDataAfter = 1; },
                       "Failed when uploading: /pages/ now.htm (the data connection failed: Connection reset by peer)",
                       kRemoved, kOldPageAlone},
        DataFailureRow{"ClosedByTheServer", [](ScriptedFtpServer& s) { s.closesData = true; },
                       "Failed when uploading: /pages/ now.htm (the server closed the data connection)", kRemoved,
                       kOldPageAlone},
        // vsftpd makes the file before it waits for the data connection.
        DataFailureRow{"NoDataConnection",
                       [](ScriptedFtpServer& s) { s.scripted["STOR"] = {"425 Can't open data connection.\r\n"}; },
                       "Failed when uploading: /pages/ now.htm (425 Can't open data connection.)", kRemoved,
                       kOldPageAlone},
        DataFailureRow{"AbortedAsItBegan",
                       [](ScriptedFtpServer& s) {
                           // Both replies arrive in one chunk, so the 426 comes right after the
                           // 150 that started the transfer.
                           s.scripted["STOR"] = {
                               "150 Ok to send data.\r\n426 Connection closed; transfer aborted.\r\n"};
                       },
                       "Failed when uploading: /pages/ now.htm (426 Connection closed; transfer aborted.)", kRemoved,
                       kOldPageAlone},
        DataFailureRow{"TemporaryFileNotRemovable",
                       [](ScriptedFtpServer& s) {
                           s.dropDataAfter = 1;
                           // With the DELE refused, the temporary file stays on the server beside
                           // the old page.
                           s.scripted["DELE"] = {"550 Permission denied.\r\n"};
                       },
                       "Failed when uploading: /pages/ now.htm (the data connection failed: Connection reset by peer)",
                       "Could not remove the temporary file .now.htm.tvpart from 127.0.0.1 /pages/: 550 Permission "
                       "denied.",
                       {{"/pages/.now.htm.tvpart", "<html>now</html>\r\n"}, {"/pages/now.htm", "old"}}}),
    [](const ::testing::TestParamInfo<DataFailureRow>& info) { return std::string(info.param.name); });

TEST_F(FtpUploadTest, ASendThatNeverCompletesTimesOut)
{
    server.stallsData = true;
    window.serverTimeOut.set(2);
    EXPECT_FALSE(webServer.upload(localPage(), ""));
    EXPECT_TRUE(logged.has("Sending Data Timed out."));
}

// The reply, coming late, would seem to confirm the next file: the
// connection is closed instead.
TEST_F(FtpUploadTest, AConfirmationThatNeverComesFailsAndResetsTheConnection)
{
    // The server never sends the reply that ends a transfer, so the upload can only end by the
    // server time-out.
    server.confirmsTransfers = false;
    window.serverTimeOut.set(2);
    const std::int64_t start = nowMs();

    EXPECT_FALSE(webServer.upload(localPage(), ""));

    // One time-out of about 2 seconds, plus less than half a second of margin.
    EXPECT_GT(nowMs() - start, 2000);
    EXPECT_LT(nowMs() - start, 2500);
    EXPECT_FALSE(logged.holds("Uploaded now.htm"));
    EXPECT_TRUE(logged.has("Failed when uploading: /pages/ now.htm (the server did not confirm the file)"));
    EXPECT_TRUE(upload.anyFailed());
    // With no confirmation, the file may be incomplete, so it is never renamed over the page.
    EXPECT_EQ(server.count("RNFR"), 0u); // what the server holds is never put in the page's place
    EXPECT_EQ(server.stored.count("/pages/now.htm"), 0u);
    // A late reply would be read as the DELE's: the file is left, and that is told.
    EXPECT_EQ(server.count("DELE"), 0u);
    EXPECT_TRUE(
        logged.has("Left the temporary file .now.htm.tvpart on 127.0.0.1 /pages/: the server stopped answering"));
    EXPECT_TRUE(logged.has("Owing to Errors, FTP Connection being reset"));
    EXPECT_EQ(control().state(), platform::SocketClosed);
}

// ---- A transfer's wait lasts while bytes move ----

struct PaceRow {
    const char* name;
    int pieceIntervalMs; // between the 64 KB pieces the server takes in
    bool stalls;         // the server takes nothing in
    bool stored;
};

void PrintTo(const PaceRow& row, std::ostream* out)
{
    *out << row.name;
}

class TransferPaceTest : public FtpUploadTest, public ::testing::WithParamInterface<PaceRow> {};

TEST_P(TransferPaceTest, ASlowServerIsWaitedForAndAStalledOneIsGivenUp)
{
    const PaceRow& row = GetParam();
    // 200,000 bytes plus CRLF fill three 65,536-byte pieces and a fourth of 3,394 bytes.
    const std::string page(200'000, 'p'); // four pieces
    folder.write("local.htm", page);
    server.stored["/pages/now.htm"] = "old";
    server.dataPieceIntervalMs = row.pieceIntervalMs;
    server.stallsData = row.stalls;
    window.serverTimeOut.set(2);
    const std::int64_t start = nowMs();

    // The upload's result must match whether the row expects the page to be stored.
    EXPECT_EQ(webServer.upload(localPage(), ""), row.stored);

    EXPECT_EQ(server.stored["/pages/now.htm"], row.stored ? page + "\r\n" : "old");
    EXPECT_EQ(logged.has("Uploaded now.htm to 127.0.0.1 /pages/"), row.stored);
    EXPECT_EQ(upload.anyFailed(), !row.stored);
    if (row.stored) {
        // At 1,500 ms per piece, three gaps take over 4,500 ms, well past the 2-second time-out;
        // the wait must restart each time bytes move.
        EXPECT_GT(nowMs() - start, 3 * row.pieceIntervalMs); // far longer than the time-out in all
    } else {
        EXPECT_LT(nowMs() - start, 2200); // the time-out after the last byte moved
        EXPECT_TRUE(logged.has("Sending Data Timed out."));
        EXPECT_TRUE(logged.has("Failed when uploading: /pages/ now.htm (no data moved within the server time-out)"));
        EXPECT_TRUE(logged.has("Owing to Errors, FTP Connection being reset"));
    }
}

// A 1,500 ms gap is inside the 2-second time-out and succeeds; a 2,500 ms gap exceeds it and
// fails.
INSTANTIATE_TEST_SUITE_P(Paces, TransferPaceTest,
                         ::testing::Values(PaceRow{"SteadyPastTheTimeOut", 1500, false, true},
                                           PaceRow{"AGapLongerThanTheTimeOut", 2500, false, false},
                                           PaceRow{"NothingMoves", 1, true, false}),
                         [](const ::testing::TestParamInfo<PaceRow>& info) { return std::string(info.param.name); });

// ---- Servers that take no temporary name or no rename ----

struct RefusalRow {
    const char* name;
    // The command whose replies are scripted to refuse.
    std::string verb;
    std::deque<std::string> replies;
    std::vector<std::string> commands; // of the first upload
};

void PrintTo(const RefusalRow& row, std::ostream* out)
{
    *out << row.name;
}

class RenameRefusedTest : public FtpUploadTest, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(RenameRefusedTest, ThePageGoesStraightUnderItsNameAndTheLogSaysSoOnce)
{
    const RefusalRow& row = GetParam();
    // Each row's replies are queued for its verb.
    server.scripted[row.verb] = row.replies;
    const std::string fallback = "FTP server 127.0.0.1 takes no page under a temporary name and a rename: pages are "
                                 "stored straight under their names from now on";

    EXPECT_TRUE(webServer.upload(localPage(), ""));
    EXPECT_EQ(server.commands, row.commands);
    EXPECT_EQ(server.stored["/pages/now.htm"], "<html>now</html>\r\n");
    EXPECT_EQ(server.stored.count("/pages/.now.htm.tvpart"), 0u);
    EXPECT_FALSE(upload.anyFailed());

    // Neither the next page nor the next connection tries the rename again.
    server.commands.clear();
    // A second page on the same connection and then a fresh connection must both store straight
    // under the name.
    EXPECT_TRUE(webServer.upload(folder / "SongHistory.htm", ""));
    ftp.close();
    ASSERT_TRUE(webServer.open());
    EXPECT_TRUE(webServer.upload(localPage(), ""));
    // After reconnecting, only the login commands, CWD and a plain STOR appear; no temporary name
    // is tried again.
    EXPECT_THAT(server.commands, ElementsAre("PASV", "STOR SongHistory.htm", "USER station", "PASS secret", "pwd",
                                             "CWD /pages/", "PASV", "STOR now.htm"));
    // The fallback is logged once across three uploads and one reconnection.
    EXPECT_EQ(logged.count(fallback), 1u);
}

// A refused RNFR or RNTO leaves a temporary file that is deleted before the plain STOR. A refused
// temporary STOR made no file, so the plain STOR follows at once.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RenameRefusedTest,
    ::testing::Values(
        RefusalRow{"RenameNotImplemented", "RNFR", {"502 Command not implemented.\r\n"},
                   {"CWD /pages/", "PASV", "STOR .now.htm.tvpart", "RNFR .now.htm.tvpart", "DELE .now.htm.tvpart",
                    "PASV", "STOR now.htm"}},
        RefusalRow{"RenameOverAPageRefused", "RNTO", {"553 Rename failed: the file exists.\r\n"},
                   {"CWD /pages/", "PASV", "STOR .now.htm.tvpart", "RNFR .now.htm.tvpart", "RNTO now.htm",
                    "DELE .now.htm.tvpart", "PASV", "STOR now.htm"}},
        RefusalRow{"TemporaryNameRefused", "STOR", {"553 Prohibited file name.\r\n"},
                   {"CWD /pages/", "PASV", "STOR .now.htm.tvpart", "PASV", "STOR now.htm"}}),
    [](const ::testing::TestParamInfo<RefusalRow>& info) { return std::string(info.param.name); });

TEST_F(FtpUploadTest, ARenameRefusedForNowLeavesTheOldPage)
{
    server.stored["/pages/now.htm"] = "old";
    // A 450 reply, unlike the 502 and 553 refusals above, makes the upload fail rather than fall
    // back, and the old page stays.
    server.scripted["RNFR"] = {"450 File busy.\r\n"};

    EXPECT_FALSE(webServer.upload(localPage(), ""));

    EXPECT_EQ(server.stored["/pages/now.htm"], "old");
    EXPECT_EQ(server.stored.count("/pages/.now.htm.tvpart"), 0u);
    // Only one STOR is sent, so there is no retry under the plain name.
    EXPECT_EQ(server.count("STOR"), 1u);
    EXPECT_TRUE(logged.has("Failed when uploading: /pages/ now.htm (450 File busy.)"));
    EXPECT_TRUE(upload.anyFailed());
}

TEST_F(FtpUploadTest, AConnectionTheServerClosesEndsTheUploadAtOnce)
{
    // PASV goes unanswered, so only the server closing the connection 50 ms later can end the
    // wait.
    server.scripted["PASV"] = {""};
    platform.loop.post([this] { control().peerClose(); }, 50);
    const std::int64_t start = nowMs();

    EXPECT_FALSE(webServer.upload(localPage(), ""));

    // The close ends the upload at once, well before a time-out wait would.
    EXPECT_LT(nowMs() - start, 1000);
    EXPECT_TRUE(logged.has("Connection with 127.0.0.1 closed."));
    EXPECT_TRUE(logged.has("Failed when uploading: /pages/ now.htm (Connection closed by the server)"));
    EXPECT_EQ(control().state(), platform::SocketClosed);
}

TEST_F(FtpUploadTest, NothingIsUploadedWithoutAConnection)
{
    ftp.close();
    EXPECT_FALSE(webServer.upload(localPage(), ""));
    // Without a connection, the only effect is this single log line.
    EXPECT_THAT(logged.lines(), ElementsAre("UpdateRemoteHtml REQUIRES that the FTP connection be open!"));
    EXPECT_FALSE(window.ui.CmdUpdate.enabled()); // the caller makes the window ready again
}

TEST_F(FtpUploadTest, ASecondCallDuringAnUploadIsTurnedAway)
{
    // The flag starts as true, so the check below proves the nested call ran and returned false.
    bool nested = true;
    // Posted 2 ms ahead, so it runs while the first upload is running the loop.
    platform.loop.post([&] { nested = webServer.upload(localPage(), ""); }, 2);
    EXPECT_TRUE(webServer.upload(localPage(), ""));
    EXPECT_FALSE(nested);
    // Only one STOR reaches the server, so the nested call sent nothing.
    EXPECT_EQ(server.count("STOR"), 1u);
}

} // namespace
} // namespace tv::test
