// The web steps of an update run, on the whole window as the program builds
// it: the FTP connection, both pages, and closing or keeping the connection.
#include "main_window/main_window.h"

#include "fake_platform.h"
#include "ftp_peer.h"
#include "log_recorder.h"
#include "played_log.h"
#include "shoutcast_fixture.h"
#include "temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tv {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

constexpr const char* kMarker = "<!-- Trackvane Insert Point -->";

// Wraps a region in markers: marked("x") gives the marker, then x, then the marker.
std::string marked(const std::string& region)
{
    return std::string(kMarker) + region + kMarker;
}

class PublishingTest : public ::testing::Test {
protected:
    PublishingTest()
    {
        // RemotePath /pages/now.htm is split into the folder the connection changes to (/pages/)
        // and the remote name of the now-playing page (now.htm).
        fake.settings.values = {{"CartwellPath", (folder / "cartwell").string()},
                                {"WebFTP", test::ScriptedFtpServer::kHost},
                                {"WebUserName", "station"},
                                {"RemotePath", "/pages/now.htm"},
                                {"Webactivate", "True"},
                                {"SongHistoryCount", "5"},
                                {"ProperCase", "False"}};
        fake.secrets.values = {{"WebPassword", "secret"}};
        // Two songs are appended; the second one is the newest, and the pages must show it.
        test::appendToLog(folder / "cartwell/logs/12.mlog",
                          test::playedLogLine("Mira Okafor", "Slow River") + test::playedLogLine("Nora Vale", "Harbour Lights"));
        // Both pages start with empty marked regions, so the uploads show exactly what a run put
        // there.
        folder.write("local.htm", "<p>" + marked("") + "</p>");
        folder.write("SongHistory.htm", "<ul>" + marked("") + "</ul>");
    }

    void store(const std::string& key, const std::string& value)
    {
        fake.settings.values[key] = value;
    }
    // Reloads the settings before each run, so store() calls made before it take effect. It
    // returns UpdateRun's result and waits for all stages to finish.
    bool run(const std::string& customText = "")
    {
        window.loadSettings();
        const bool published = window.runner().UpdateRun(customText, -1);
        window.runner().waitForStages();
        return published;
    }
    // The socket most recently connected to the scripted server's port, which is the control
    // connection of the latest login.
    test::FakeSocket& control() { return fake.network.lastConnectedTo(test::ScriptedFtpServer::kPort); }
    // Server 1 on `stream` and the shop's album-art service on `albumArt`, both ticked.
    void tickServerAndAlbumArt()
    {
        fake.network.listen("127.0.0.1", 8000, stream);
        fake.network.listen("127.0.0.1", 4080, albumArt);
        store("Server0", "http://127.0.0.1:8000");
        store("ServerActive0", "1");
        fake.secrets.values["Password0"] = "pw";
        store("AmazonEnabled", "1");
        // Both album-art hosts point at the same peer, so one script answers the lookups for both
        // tables.
        store("AmazonUKHost", "127.0.0.1:4080");
        store("AmazonUSHost", "127.0.0.1:4080");
    }
    // The server takes the newest song and shows it on its status page.
    void streamTakesTheSong()
    {
        // The peer answers requests in order. The first reply takes the song, and the second is
        // the status page showing it.
        stream.answer("HTTP/1.0 200 OK\r\n\r\n");
        test::ShoutcastStatus status;
        status.song = "Nora Vale - Harbour Lights";
        stream.answer("HTTP/1.0 200 OK\r\n\r\n" + test::shoutcastStatusPage(status));
    }

    test::TempFolder folder;
    test::FakePlatform fake;
    // Declared after fake and folder, because members are built in order and the window uses both.
    MainWindow window{fake.services, fake.windowDialogs, folder.path()};
    test::ScriptedFtpServer server{fake.network};
    test::ScriptedPeer stream;
    test::ScriptedPeer albumArt;
    // Records the window's log from construction on, so every line of every run can be checked.
    test::LogRecorder logged{window.window().log};
};

TEST_F(PublishingTest, BothPagesGoUpOnOneLoginAndTheConnectionIsClosed)
{
    EXPECT_TRUE(run());

    EXPECT_EQ(server.count("USER"), 1u);
    // Each page is stored under a dot-prefixed .tvpart name and then renamed to its real name. The
    // remote page is therefore replaced whole and never seen half-written. Only one pwd and one
    // CWD happen per login.
    EXPECT_THAT(server.commands,
                ElementsAre("USER station", "PASS secret", "pwd", "CWD /pages/", "PASV", "STOR .now.htm.tvpart",
                            "RNFR .now.htm.tvpart", "RNTO now.htm", "PASV", "STOR .SongHistory.htm.tvpart",
                            "RNFR .SongHistory.htm.tvpart", "RNTO SongHistory.htm"));
    // The uploaded page gets a trailing CR LF that the local file does not have. The region holds
    // "Playing Now: " and the newest song.
    EXPECT_EQ(server.stored["/pages/now.htm"], "<p>" + marked("Playing Now: Nora Vale - Harbour Lights") + "</p>\r\n");
    // The history region lists songs newest first, each preceded by <BR><BR>.
    EXPECT_EQ(server.stored["/pages/SongHistory.htm"],
              "<ul>" + marked("<BR><BR>Nora Vale - Harbour Lights<BR><BR>Mira Okafor - Slow River") + "</ul>\r\n");
    // Without keep-alive the control connection is closed after the uploads, and the update button
    // is usable again.
    EXPECT_EQ(control().state(), platform::SocketClosed);
    EXPECT_TRUE(window.window().ui.CmdUpdate.enabled());
}

TEST_F(PublishingTest, WithoutASongHistoryPageOnlyTheNowPlayingPageGoesUp)
{
    // With no local history page, only now.htm is stored.
    std::filesystem::remove(folder / "SongHistory.htm");
    run();
    EXPECT_EQ(server.count("STOR"), 1u);
    EXPECT_EQ(server.stored.count("/pages/now.htm"), 1u);
}

TEST_F(PublishingTest, WithWebAndAlbumArtUpdatingClearNoConnectionIsOpened)
{
    // Web updating is off and album art is never enabled here, so no FTP connection is made and
    // the local page keeps its empty region.
    store("Webactivate", "False");
    run();
    EXPECT_EQ(server.connections, 0);
    EXPECT_EQ(folder.read("local.htm"), "<p>" + marked("") + "</p>");
}

TEST_F(PublishingTest, AlbumArtUpdatingAloneUploadsTheTablesIntoThePagesFolder)
{
    store("Webactivate", "False");
    store("AmazonEnabled", "1");
    // Nobody answers for the album-art service here: the tables show no pictures.
    store("AmazonUKHost", "127.0.0.1:4080");
    store("AmazonUSHost", "127.0.0.1:4080");
    run();
    EXPECT_EQ(server.count("USER"), 1u);
    EXPECT_THAT(server.commands,
                ElementsAre("USER station", "PASS secret", "pwd", "CWD /pages/", "PASV", "STOR .ATableUK.htm.tvpart",
                            "RNFR .ATableUK.htm.tvpart", "RNTO ATableUK.htm", "PASV", "STOR .ATableUS.htm.tvpart",
                            "RNFR .ATableUS.htm.tvpart", "RNTO ATableUS.htm"));
    // The uploaded table equals the local file plus a trailing CR LF.
    EXPECT_EQ(server.stored["/pages/ATableUS.htm"], folder.read("Amazon/ATableUS.htm") + "\r\n");
    EXPECT_EQ(control().state(), platform::SocketClosed);
}

TEST_F(PublishingTest, AKeptConnectionServesTheNextRunWithoutANewLogin)
{
    store("FTPKeepAlive", "True");
    run();
    // Keep-alive leaves the control connection open after the run.
    EXPECT_EQ(control().state(), platform::SocketConnected);
    run();
    // The second run reuses the login and folder: one USER and one CWD in total, and two STOR
    // commands per run.
    EXPECT_EQ(server.count("USER"), 1u);
    EXPECT_EQ(server.count("STOR"), 4u);
    EXPECT_EQ(server.count("CWD"), 1u);
}

TEST_F(PublishingTest, AKeptConnectionTheServerClosedIsOpenedAgain)
{
    store("FTPKeepAlive", "True");
    run();
    // The server drops the kept connection. Ten milliseconds of loop time let the window notice
    // the close before the next run logs in again.
    control().peerClose();
    fake.loop.runFor(10);
    run();
    EXPECT_EQ(server.count("USER"), 2u);
    EXPECT_EQ(server.count("STOR"), 4u);
}

TEST_F(PublishingTest, ACustomTextLeavesThePageWithTheNewestItem)
{
    // The custom text does not replace the page's content: it still shows the newest song.
    run("Back after the news");
    EXPECT_EQ(server.stored["/pages/now.htm"], "<p>" + marked("Playing Now: Nora Vale - Harbour Lights") + "</p>\r\n");
}

TEST_F(PublishingTest, EverythingTickedPublishesInTheStagesOrder)
{
    test::ScriptedPeer stationService;
    fake.network.listen("127.0.0.1", 4365, stationService);
    tickServerAndAlbumArt();
    store("365Host", "127.0.0.1:4365");
    store("365UserName", "station");
    fake.secrets.values["365PassWord"] = "secret";
    const std::string noMatch = "HTTP/1.1 200 OK\r\n\r\nThere are no exact matches for the search.";
    for (int i = 0; i < 8; ++i) // two songs, two shops, each asked with the title and then without
        albumArt.answer(noMatch);
    streamTakesTheSong();
    // The station service answers the song update and then reports 4 listeners. The frame caption
    // and tray tip below are built from that number.
    stationService.answer("HTTP/1.0 200 OK\r\n\r\nOK\r\n");
    stationService.answer("HTTP/1.0 200 OK\r\n\r\n<Current_listeners>4</Current_listeners>");

    EXPECT_TRUE(run());

    // The expected order: servers first, then the album-art tables (US, then UK), then the FTP
    // uploads, and the station service last.
    const std::vector<std::string> steps{"Server 127.0.0.1 updated with: Nora Vale - Harbour Lights",
                                         "US Amazon Table Updated.",
                                         "UK Amazon Table Updated.",
                                         "Uploaded now.htm to 127.0.0.1 /pages/",
                                         "Uploaded SongHistory.htm to 127.0.0.1 /pages/",
                                         "Uploaded ATableUK.htm to 127.0.0.1 /pages/",
                                         "Uploaded ATableUS.htm to 127.0.0.1 /pages/",
                                         "Live365 Updated with:Nora Vale - Harbour Lights"};
    // Each step must be logged, and logged later than the one before it.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        ASSERT_TRUE(logged.has(steps[i])) << steps[i];
        if (i > 0) {
            EXPECT_LT(logged.indexOf(steps[i - 1]), logged.indexOf(steps[i])) << steps[i];
        }
    }
    EXPECT_EQ(window.window().ui.Frame1.caption(), "Live365 [Peak: 4] Service has: 4 listeners.");
    EXPECT_EQ(fake.desktop.trayTip(), "Stream1:3/32||||365:4listeners.");
    EXPECT_EQ(control().state(), platform::SocketClosed);
}

TEST_F(PublishingTest, ASilentAlbumArtServiceHoldsTheServersUpNotAtAll)
{
    store("Webactivate", "False");
    tickServerAndAlbumArt();
    albumArt.stayQuiet();
    streamTakesTheSong();
    // Stays -1 until the server line is logged, so the ASSERT_GE below fails if it never is.
    std::int64_t updatedAtMs = -1;
    logged.onLine([this, &updatedAtMs](const std::string& line) {
        if (line == "Server 127.0.0.1 updated with: Nora Vale - Harbour Lights")
            updatedAtMs = fake.clock.monotonicMs();
    });
    const std::int64_t startMs = fake.clock.monotonicMs();

    // The run still reports success, because the server took the song.
    EXPECT_TRUE(run());

    ASSERT_GE(updatedAtMs, 0);
    // The server update came within a second of the start, although the album-art lookup got no
    // answer at all.
    EXPECT_LT(updatedAtMs - startMs, 1000);
    EXPECT_GE(fake.clock.monotonicMs() - startMs, 30'000); // the lookup waited out its time-out meanwhile
}

// The pages go up slowly (3 s each); a song the log gains meanwhile goes to the servers at once, and the pages
// that stay on the server are the newest song's, with no page left under its temporary name.
TEST_F(PublishingTest, ASongAppendedWhileThePagesGoUpReachesTheServersAtOnce)
{
    fake.network.listen("127.0.0.1", 8000, stream);
    store("Server0", "http://127.0.0.1:8000");
    store("ServerActive0", "1");
    store("AutoUpdate", "1");
    fake.secrets.values["Password0"] = "pw";
    // Every data piece of an upload takes 3 s of fake time, which keeps the pages going up long
    // enough for the log to change.
    server.dataPieceIntervalMs = 3000;
    // One pair of replies for each song, in the order the songs reach the server.
    for (const char* song : {"Nora Vale - Harbour Lights", "The Lanterns - City Of Glass"}) {
        stream.answer("HTTP/1.0 200 OK\r\n\r\n");
        test::ShoutcastStatus status;
        status.song = song;
        stream.answer("HTTP/1.0 200 OK\r\n\r\n" + test::shoutcastStatusPage(status));
    }
    std::int64_t appendedAtMs = -1;
    std::int64_t sentAtMs = -1;
    logged.onLine([&](const std::string& line) {
        // The second song is appended once, at the first successful login, which is while the
        // first song's pages are going up.
        if (line == "FTP Login Successful." && appendedAtMs < 0) {
            test::appendToLog(folder / "cartwell/logs/12.mlog", test::playedLogLine("The Lanterns", "City Of Glass"));
            appendedAtMs = fake.clock.monotonicMs();
        }
        if (line == "Server 127.0.0.1 updated with: The Lanterns - City Of Glass")
            sentAtMs = fake.clock.monotonicMs();
    });

    // Updates here are driven by Timer2 and the fake loop rather than by run(), the way the
    // running program updates.
    window.Initialise();
    window.loadSettings();
    window.window().Timer2->setEnabled(true);
    fake.loop.runFor(60'000);

    ASSERT_GE(appendedAtMs, 0);
    ASSERT_GE(sentAtMs, 0);
    // The new song must reach the server within a second of being appended instead of waiting for
    // the slow uploads.
    EXPECT_LT(sentAtMs - appendedAtMs, 1'000) << "the song waited for the pages";
    EXPECT_EQ(server.stored["/pages/now.htm"], "<p>" + marked("Playing Now: The Lanterns - City Of Glass") + "</p>\r\n");
    // After the loop, no stored remote file may keep its temporary .tvpart name.
    for (const auto& [name, bytes] : server.stored)
        EXPECT_EQ(name.find(".tvpart"), std::string::npos) << name;
    EXPECT_TRUE(window.window().ui.CmdUpdate.enabled());
}

TEST_F(PublishingTest, TheStationServiceGetsTheNewestItemWhenNoServerTookTheCustomText)
{
    test::ScriptedPeer stationService;
    fake.network.listen("127.0.0.1", 4365, stationService);
    store("Webactivate", "False");
    store("365Host", "127.0.0.1:4365");
    store("365UserName", "station");
    fake.secrets.values["365PassWord"] = "secret";
    stationService.answer("HTTP/1.0 200 OK\r\n\r\nOK\r\n");
    stationService.answer("HTTP/1.0 200 OK\r\n\r\n<Current_listeners>4</Current_listeners>");

    // No server is ticked, so the custom text is taken by none, and the station service must get
    // the newest song instead.
    run("Back after the news");

    EXPECT_TRUE(logged.has("Live365 Updated with:Nora Vale - Harbour Lights"));
}

TEST_F(PublishingTest, WithoutAStationServicePasswordTheServiceIsNotAsked)
{
    test::ScriptedPeer stationService;
    fake.network.listen("127.0.0.1", 4365, stationService);
    store("365Host", "127.0.0.1:4365");
    store("365UserName", "station");
    run();
    // The user name alone is not enough: without the secret, no request is made and no attempt is
    // logged.
    EXPECT_TRUE(stationService.requests.empty());
    EXPECT_FALSE(logged.has("Attempting Live365 Update...."));
}

TEST_F(PublishingTest, AFailedLoginIsToldAndTheUploadsReportThemselves)
{
    fake.secrets.values["WebPassword"] = "wrong";
    // The failed login does not make the run fail: only the servers decide the result.
    EXPECT_TRUE(run()); // the servers alone decide the run's result
    EXPECT_TRUE(logged.has("Failed to open FTP: 127.0.0.1"));
    EXPECT_TRUE(logged.has("No FTP data will be sent. No Connection."));
    // Contains needs an exact line, unlike has() above.
    EXPECT_THAT(logged.lines(), Contains("UpdateRemoteHtml REQUIRES that the FTP connection be open!"));
    EXPECT_EQ(server.count("STOR"), 0u);
    // The pages are still rewritten, for the next upload.
    EXPECT_EQ(folder.read("local.htm"), "<p>" + marked("Playing Now: Nora Vale - Harbour Lights") + "</p>");
}

} // namespace
} // namespace tv
