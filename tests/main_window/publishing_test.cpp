// The web steps of an update run, on the whole window as the program builds
// it: the FTP connection, both pages, and closing or keeping the connection.
#include "main_window/main_window.h"

#include "fake_platform.h"
#include "ftp_peer.h"
#include "played_log.h"
#include "temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tv {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

constexpr const char* kMarker = "<!-- Trackvane Insert Point -->";

std::string marked(const std::string& region)
{
    return std::string(kMarker) + region + kMarker;
}

class PublishingTest : public ::testing::Test {
protected:
    PublishingTest()
    {
        fake.settings.values = {{"CartwellPath", (folder / "cartwell").string()},
                                {"WebFTP", test::ScriptedFtpServer::kHost},
                                {"WebUserName", "station"},
                                {"RemotePath", "/pages/now.htm"},
                                {"Webactivate", "True"},
                                {"SongHistoryCount", "5"},
                                {"ProperCase", "False"}};
        fake.secrets.values = {{"WebPassword", "secret"}};
        test::appendToLog(folder / "cartwell/logs/12.mlog",
                          test::playedLogLine("Mira Okafor", "Slow River") + test::playedLogLine("Nora Vale", "Harbour Lights"));
        folder.write("local.htm", "<p>" + marked("") + "</p>");
        folder.write("SongHistory.htm", "<ul>" + marked("") + "</ul>");
        window.window().log.setEcho([this](const std::string& line) { logged.push_back(line); });
    }

    void store(const std::string& key, const std::string& value)
    {
        fake.settings.values[key] = value;
    }
    bool run(const std::string& customText = "")
    {
        window.loadSettings();
        return window.runner().UpdateRun(customText, -1);
    }
    bool wasLogged(const std::string& line) const
    {
        return std::find(logged.begin(), logged.end(), line) != logged.end();
    }
    platform::TcpSocket& control() { return *window.window().Winsock[1]; }

    test::TempFolder folder;
    test::FakePlatform fake;
    MainWindow window{fake.services, folder.path()};
    test::ScriptedFtpServer server{fake.network};
    std::vector<std::string> logged;
};

TEST_F(PublishingTest, BothPagesGoUpOnOneLoginAndTheConnectionIsClosed)
{
    EXPECT_TRUE(run());

    EXPECT_EQ(server.count("USER"), 1u);
    EXPECT_THAT(server.commands, ElementsAre("USER station", "PASS secret", "pwd", "CWD /pages/", "PASV",
                                             "STOR now.htm", "PASV", "STOR SongHistory.htm"));
    EXPECT_EQ(server.stored["/pages/now.htm"], "<p>" + marked("Playing Now: Nora Vale - Harbour Lights") + "</p>\r\n");
    EXPECT_EQ(server.stored["/pages/SongHistory.htm"],
              "<ul>" + marked("<BR><BR>Nora Vale - Harbour Lights<BR><BR>Mira Okafor - Slow River") + "</ul>\r\n");
    EXPECT_EQ(control().state(), platform::SocketClosed);
    EXPECT_TRUE(window.window().ui.CmdUpdate.enabled());
}

TEST_F(PublishingTest, WithoutASongHistoryPageOnlyTheNowPlayingPageGoesUp)
{
    std::filesystem::remove(folder / "SongHistory.htm");
    run();
    EXPECT_EQ(server.count("STOR"), 1u);
    EXPECT_EQ(server.stored.count("/pages/now.htm"), 1u);
}

TEST_F(PublishingTest, WithWebAndAlbumArtUpdatingClearNoConnectionIsOpened)
{
    store("Webactivate", "False");
    run();
    EXPECT_EQ(server.connections, 0);
    EXPECT_EQ(folder.read("local.htm"), "<p>" + marked("") + "</p>");
}

TEST_F(PublishingTest, AlbumArtUpdatingAloneOpensTheConnection)
{
    store("Webactivate", "False");
    store("AmazonEnabled", "1");
    run();
    EXPECT_EQ(server.count("USER"), 1u);
    EXPECT_EQ(server.count("STOR"), 0u);
    EXPECT_EQ(control().state(), platform::SocketClosed);
}

TEST_F(PublishingTest, AKeptConnectionServesTheNextRunWithoutANewLogin)
{
    store("FTPKeepAlive", "True");
    run();
    EXPECT_EQ(control().state(), platform::SocketConnected);
    run();
    EXPECT_EQ(server.count("USER"), 1u);
    EXPECT_EQ(server.count("STOR"), 4u);
    EXPECT_EQ(server.count("CWD"), 1u);
}

TEST_F(PublishingTest, AKeptConnectionTheServerClosedIsOpenedAgain)
{
    store("FTPKeepAlive", "True");
    run();
    dynamic_cast<test::FakeSocket&>(control()).peerClose();
    fake.loop.runFor(10);
    run();
    EXPECT_EQ(server.count("USER"), 2u);
    EXPECT_EQ(server.count("STOR"), 4u);
}

TEST_F(PublishingTest, ACustomTextLeavesThePageWithTheNewestItem)
{
    run("Back after the news");
    EXPECT_EQ(server.stored["/pages/now.htm"], "<p>" + marked("Playing Now: Nora Vale - Harbour Lights") + "</p>\r\n");
}

TEST_F(PublishingTest, AFailedLoginIsToldAndTheUploadsReportThemselves)
{
    fake.secrets.values["WebPassword"] = "wrong";
    EXPECT_TRUE(run()); // the servers alone decide the run's result
    EXPECT_TRUE(wasLogged("Failed to open FTP: 127.0.0.1"));
    EXPECT_TRUE(wasLogged("No FTP data will be sent. No Connection."));
    EXPECT_THAT(logged, Contains("UpdateRemoteHtml REQUIRES that the FTP connection be open!"));
    EXPECT_EQ(server.count("STOR"), 0u);
    // The pages are still rewritten, for the next upload.
    EXPECT_EQ(folder.read("local.htm"), "<p>" + marked("Playing Now: Nora Vale - Harbour Lights") + "</p>");
}

} // namespace
} // namespace tv
