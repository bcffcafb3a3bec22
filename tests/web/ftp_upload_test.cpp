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

class FtpUploadTest : public ::testing::Test, public WebWindow {
protected:
    void SetUp() override
    {
        folder.write("local.htm", "<html>now</html>");
        folder.write("SongHistory.htm", "<html>history</html>");
        ASSERT_TRUE(ftp.OpenFTPConnection());
        server.commands.clear();
        logged.clear();
    }

    std::filesystem::path localPage() const { return folder / "local.htm"; }
    // Whether `first` was logged, and before `second`.
    bool loggedBefore(const std::string& first, const std::string& second) const
    {
        const auto a = std::find(logged.begin(), logged.end(), first);
        const auto b = std::find(logged.begin(), logged.end(), second);
        return a != logged.end() && b != logged.end() && a < b;
    }
};

TEST_F(FtpUploadTest, StoresThePageUnderTheRemotePathsName)
{
    EXPECT_TRUE(upload.UpdateRemoteHtml(localPage(), ""));

    EXPECT_THAT(server.commands, ElementsAre("CWD /pages/", "PASV", "STOR now.htm"));
    EXPECT_EQ(server.stored["/pages/now.htm"], "<html>now</html>\r\n");
    EXPECT_EQ(upload.RemoteFileName, "now.htm");
    EXPECT_EQ(ftp.CurrentRemoteDir, "/pages/");
    // Told only once the server has confirmed the file.
    EXPECT_TRUE(loggedBefore("226 Transfer complete.", "Uploaded now.htm to 127.0.0.1 /pages/"));
    EXPECT_TRUE(wasLogged("Data Sent Successfully to: 127.0.0.1"));
    EXPECT_TRUE(window.ui.CmdUpdate.enabled());
}

TEST_F(FtpUploadTest, ASecondUploadOnTheConnectionStaysInTheFolder)
{
    ASSERT_TRUE(upload.UpdateRemoteHtml(localPage(), ""));
    EXPECT_TRUE(upload.UpdateRemoteHtml(folder / "SongHistory.htm", ""));
    EXPECT_THAT(server.commands, ElementsAre("CWD /pages/", "PASV", "STOR now.htm", "PASV", "STOR SongHistory.htm"));
    EXPECT_EQ(server.stored["/pages/SongHistory.htm"], "<html>history</html>\r\n");
}

TEST_F(FtpUploadTest, EveryByteGoesOutAndTheProgressIsTold)
{
    std::string page(200'000, '\0');
    for (std::size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<char>(i % 256);
    folder.write("local.htm", page);

    EXPECT_TRUE(upload.UpdateRemoteHtml(localPage(), ""));

    EXPECT_EQ(server.stored["/pages/now.htm"], page + "\r\n");
    EXPECT_TRUE(wasLogged("Uploaded 65536 bytes, with 134466 bytes left, to: 127.0.0.1"));
    EXPECT_TRUE(wasLogged("Uploaded 3394 bytes, with 0 bytes left, to: 127.0.0.1"));
}

struct NameRow {
    const char* name;
    std::string localName;
    std::string remoteName; // given by the caller
    std::string remotePath; // the web tab's box
    std::vector<std::string> commands;
};

void PrintTo(const NameRow& row, std::ostream* out)
{
    *out << row.name;
}

class RemoteNameTest : public FtpUploadTest, public ::testing::WithParamInterface<NameRow> {};

TEST_P(RemoteNameTest, ChoosesTheFolderAndTheName)
{
    const NameRow& row = GetParam();
    window.ui.txtRemotePath.setText(row.remotePath);
    ftp.CloseFtpConnection();
    ASSERT_TRUE(ftp.OpenFTPConnection()); // the folder is read when the connection opens
    server.commands.clear();
    folder.write(row.localName, "page");

    upload.UpdateRemoteHtml(folder / row.localName, row.remoteName);

    EXPECT_EQ(server.commands, row.commands);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RemoteNameTest,
    ::testing::Values(
        NameRow{"LocalPageTakesTheRemotePath", "local.htm", "", "/pages/now.htm", {"CWD /pages/", "PASV", "STOR now.htm"}},
        NameRow{"LocalPageInAnyCaseIgnoresAGivenName", "LOCAL.HTM", "given.htm", "/pages/now.htm",
                {"CWD /pages/", "PASV", "STOR now.htm"}},
        NameRow{"AGivenNameIsUsedAsItStands", "table.htm", "ATableUK.htm", "/pages/now.htm",
                {"CWD /pages/", "PASV", "STOR ATableUK.htm"}},
        NameRow{"OtherwiseTheFilesOwnName", "SongHistory.htm", "", "/pages/now.htm",
                {"CWD /pages/", "PASV", "STOR SongHistory.htm"}},
        NameRow{"RootFolder", "local.htm", "", "/now.htm", {"CWD /", "PASV", "STOR now.htm"}},
        NameRow{"BlanksInFolderAndName", "local.htm", "", "/a b/c d.htm", {"CWD /a b/", "PASV", "STOR c d.htm"}},
        NameRow{"DotDotIsTheServersToJudge", "local.htm", "", "/x/../y.htm", {"CWD /x/../", "PASV", "STOR y.htm"}},
        NameRow{"DoubleSlash", "local.htm", "", "//", {"CWD //", "PASV", "STOR "}},
        NameRow{"NoSlashNoFolderAndNoName", "local.htm", "", "no-slash.htm", {"PASV", "STOR "}},
        NameRow{"EmptyPath", "local.htm", "", "", {"PASV", "STOR "}},
        NameRow{"LineBreakInThePathIsNeverSent", "local.htm", "", "/pages/\r\nDELE x/now.htm", {}}),
    [](const ::testing::TestParamInfo<NameRow>& info) { return std::string(info.param.name); });

TEST_F(FtpUploadTest, AnEmptyPageIsNotStored)
{
    folder.write("local.htm", "");
    EXPECT_FALSE(upload.UpdateRemoteHtml(localPage(), ""));
    EXPECT_TRUE(wasLogged(localPage().string() + " has ZERO length!"));
    EXPECT_EQ(server.count("STOR"), 0u);
}

TEST_F(FtpUploadTest, AStoreRefusedIsAFailureAndResetsTheConnection)
{
    server.scripted["STOR"] = {"553 Could not create file.\r\n"};
    const std::int64_t start = nowMs();

    EXPECT_FALSE(upload.UpdateRemoteHtml(localPage(), ""));

    EXPECT_LT(nowMs() - start, 1000);
    EXPECT_TRUE(wasLogged("553 Could not create file."));
    EXPECT_TRUE(wasLogged("Failed when uploading: /pages/ now.htm (553 Could not create file.)"));
    EXPECT_TRUE(wasLogged("Owing to Errors, FTP Connection being reset"));
    EXPECT_EQ(control().state(), platform::SocketClosed);
    EXPECT_FALSE(loggedContaining("Uploaded now.htm"));
}

TEST_F(FtpUploadTest, AFolderThatCannotBeEnteredStoresNothing)
{
    server.scripted["CWD"] = {"550 Failed to change directory.\r\n"};
    EXPECT_FALSE(upload.UpdateRemoteHtml(localPage(), ""));
    EXPECT_THAT(server.commands, ElementsAre("CWD /pages/"));
    EXPECT_TRUE(server.stored.empty());
    EXPECT_EQ(control().state(), platform::SocketClosed);
}

TEST_F(FtpUploadTest, ARefusedPassiveModeFailsAtOnce)
{
    server.scripted["PASV"] = {"425 Can't open data connection.\r\n"};
    EXPECT_FALSE(upload.UpdateRemoteHtml(localPage(), ""));
    EXPECT_EQ(server.count("STOR"), 0u);
    EXPECT_TRUE(wasLogged("Owing to Errors, FTP Connection being reset"));
}

TEST_F(FtpUploadTest, AnUnansweredCommandTimesOutAndResetsTheConnection)
{
    server.scripted["PASV"] = {""};
    http.setServerTimeOut(2);
    EXPECT_FALSE(upload.UpdateRemoteHtml(localPage(), ""));
    EXPECT_TRUE(wasLogged("Timed out when uploading: /pages/ now.htm"));
    EXPECT_TRUE(wasLogged("Owing to Errors, FTP Connection being reset"));
    EXPECT_EQ(control().state(), platform::SocketClosed);
}

TEST_F(FtpUploadTest, APassiveReplyWithoutAddressLeavesNoDataSocket)
{
    server.scripted["PASV"] = {"227 Entering Passive Mode.\r\n"};
    EXPECT_FALSE(upload.UpdateRemoteHtml(localPage(), ""));
    EXPECT_TRUE(wasLogged("**UNEXPECTED - NO DATA SCK!"));
    EXPECT_EQ(server.count("STOR"), 0u);
    EXPECT_EQ(control().state(), platform::SocketConnected);
}

TEST_F(FtpUploadTest, ADataConnectionDroppedMidTransferStoresNothing)
{
    server.dropDataAfter = 1;
    EXPECT_FALSE(upload.UpdateRemoteHtml(localPage(), ""));
    EXPECT_TRUE(wasLogged("SOCKET ENCOUNTERED AN ERROR Connection reset by peer"));
    EXPECT_TRUE(server.stored.empty());
    EXPECT_TRUE(wasLogged("Owing to Errors, FTP Connection being reset"));
}

TEST_F(FtpUploadTest, ASendThatNeverCompletesTimesOut)
{
    server.stallsData = true;
    http.setServerTimeOut(2);
    EXPECT_FALSE(upload.UpdateRemoteHtml(localPage(), ""));
    EXPECT_TRUE(wasLogged("Sending Data Timed out."));
}

TEST_F(FtpUploadTest, AConfirmationThatNeverComesFailsButKeepsTheConnection)
{
    server.confirmsTransfers = false;
    http.setServerTimeOut(2);
    const std::int64_t start = nowMs();

    EXPECT_FALSE(upload.UpdateRemoteHtml(localPage(), ""));

    EXPECT_GT(nowMs() - start, 2000);
    EXPECT_LT(nowMs() - start, 2500);
    EXPECT_FALSE(loggedContaining("Uploaded now.htm"));
    EXPECT_EQ(control().state(), platform::SocketConnected);
}

TEST_F(FtpUploadTest, NothingIsUploadedWithoutAConnection)
{
    ftp.CloseFtpConnection();
    EXPECT_FALSE(upload.UpdateRemoteHtml(localPage(), ""));
    EXPECT_THAT(logged, ElementsAre("UpdateRemoteHtml REQUIRES that the FTP connection be open!"));
    EXPECT_FALSE(window.ui.CmdUpdate.enabled()); // the caller makes the window ready again
}

TEST_F(FtpUploadTest, ASecondCallDuringAnUploadIsTurnedAway)
{
    bool nested = true;
    platform.loop.post([&] { nested = upload.UpdateRemoteHtml(localPage(), ""); }, 2);
    EXPECT_TRUE(upload.UpdateRemoteHtml(localPage(), ""));
    EXPECT_FALSE(nested);
    EXPECT_EQ(server.count("STOR"), 1u);
}

} // namespace
} // namespace tv::test
