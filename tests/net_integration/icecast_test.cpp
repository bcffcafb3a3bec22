#include "icecast_server.h"
#include "qt_net_window.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

namespace tv::test {
namespace {

// Polls the server's status until `text` shows (the title may lag a second).
bool statusShows(const IcecastServer& icecast, const std::string& text, std::string& last)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 8000) {
        last = icecast.statusJson();
        if (last.find(text) != std::string::npos)
            return true;
        QThread::msleep(200);
    }
    return false;
}

class IcecastTest : public ::testing::Test, public QtNetWindow {
protected:
    void SetUp() override
    {
        if (const std::optional<std::string> reason = IcecastServer::unavailableReason())
            GTEST_SKIP() << *reason;
    }
};

// Icecast's own status reply is not the old server's page, so the outcome is
// "not updated"; what counts is the title on the server.
TEST_F(IcecastTest, ARealServerTakesTheSongUpdate)
{
    IcecastServer icecast;
    StreamSource source(icecast.port() + 1, IcecastServer::kSourcePassword);
    std::string status;
    ASSERT_TRUE(statusShows(icecast, "/sc\"", status)) << status << icecast.diagnostics();

    setRow(0, icecast.port(), IcecastServer::kSourcePassword);
    parts.rules.setPrependText("On air: ");
    serve(0, "Artist - Title & More");
    EXPECT_TRUE(statusShows(icecast, "\"title\":\"On air: Artist - Title & More\"", status)) << status;

    // Bytes above 127 go through unchanged: Windows-1252 text shows as the
    // same letters on the server.
    parts.rules.setPrependText("");
    serve(0, "Caf\xE9 - Cr\xE8me");
    EXPECT_TRUE(statusShows(icecast, "\"title\":\"Caf\xC3\xA9 - Cr\xC3\xA8me\"", status)) << status;
}

TEST_F(IcecastTest, TheUpdateRequestItselfIsAccepted)
{
    IcecastServer icecast;
    StreamSource source(icecast.port() + 1, IcecastServer::kSourcePassword);
    std::string status;
    ASSERT_TRUE(statusShows(icecast, "/sc\"", status)) << status << icecast.diagnostics();

    HttpRequest& request = parts.http.request();
    request.RemoteHost = "127.0.0.1";
    request.RemotePort = icecast.port();
    request.Path = "admin.cgi?pass=hackme&mode=updinfo&song=A%20%2D%20B";
    request.Reply.clear();
    EXPECT_EQ(parts.http.HttpSend(), "");
    EXPECT_NE(request.Reply.find("Metadata update successful"), std::string::npos) << request.Reply;

    request.Path = "admin.cgi?pass=wrong&mode=updinfo&song=X";
    request.Reply.clear();
    parts.http.HttpSend();
    EXPECT_EQ(request.Reply.find("Metadata update successful"), std::string::npos);
    EXPECT_TRUE(statusShows(icecast, "\"title\":\"A - B\"", status)) << status;
}

// Icecast's own way: a source on a mount, the row logging in to update it.
class IcecastMountTest : public IcecastTest {
protected:
    void SetUp() override
    {
        IcecastTest::SetUp();
        if (IsSkipped())
            return;
        icecast.emplace();
        source.emplace(icecast->port(), IcecastServer::kSourcePassword, "/live");
        std::string status;
        ASSERT_TRUE(statusShows(*icecast, "/live\"", status)) << status << icecast->diagnostics();
        setRow(0, icecast->port(), IcecastServer::kSourcePassword);
        window.settings.SaveSetting("ServerKind0", "icecast2");
        window.settings.SaveSetting("ServerMount0", "/live");
    }

    std::optional<IcecastServer> icecast;
    std::optional<StreamSource> source;
};

TEST_F(IcecastMountTest, TheRowSetsTheTitleOfItsMountAndShowsItsFigures)
{
    parts.rules.setPrependText("On air: ");
    EXPECT_EQ(serve(0, "Artist - Title & More"), ServerOutcome::Succeeded);

    std::string status;
    EXPECT_TRUE(statusShows(*icecast, "\"title\":\"On air: Artist - Title & More\"", status)) << status;
    EXPECT_EQ(window.ui.panel(1).caption(), "Stream 1: 0/- Peak: 0");
    EXPECT_TRUE(logged.has("Server 127.0.0.1 updated with: Artist - Title & More"));
}

// Whatever the log's encoding and the row's characters, Icecast is sent UTF-8.
TEST_F(IcecastMountTest, AccentedTitlesFromEitherLogEncodingShowRight)
{
    window.settings.SaveSetting("ServerCharset0", "windows-1252");
    std::string status;
    EXPECT_EQ(serve(0, "Caf\xE9 - Cr\xE8me \x80"), ServerOutcome::Succeeded);
    EXPECT_TRUE(statusShows(*icecast, "\"title\":\"Caf\xC3\xA9 - Cr\xC3\xA8me &#8364;\"", status)) << status;

    EXPECT_EQ(serve(0, "Beyonc\xC3\xA9 - D\xC3\xA9j\xC3\xA0 Vu \xE2\x82\xAC"), ServerOutcome::Succeeded);
    EXPECT_TRUE(statusShows(*icecast, "\"title\":\"Beyonc\xC3\xA9 - D\xC3\xA9j\xC3\xA0 Vu &#8364;\"", status))
        << status;
}

TEST_F(IcecastMountTest, AWrongLoginOrAMountWithoutSourceIsToldOnThePanel)
{
    window.ui.TxtPassword[0].setText("wrong");
    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Failed);
    EXPECT_EQ(window.ui.panel(1).caption(), "Stream 1: login refused (401)");

    window.ui.TxtPassword[0].setText(IcecastServer::kSourcePassword);
    window.settings.SaveSetting("ServerMount0", "nothing");
    EXPECT_EQ(serve(0, "A - B"), ServerOutcome::Failed);
    EXPECT_EQ(window.ui.panel(1).caption(), "Stream 1: no source on /nothing (400)");
}

// Another system's Icecast as the input: its mount's title, read from its status document, is the song.
TEST_F(IcecastMountTest, TheStreamInputReadsTheMountsTitle)
{
    ASSERT_EQ(serve(0, "Caf\xC3\xA9 Tacvba - Eres"), ServerOutcome::Succeeded);
    std::string status;
    ASSERT_TRUE(statusShows(*icecast, "\"title\":\"Caf\xC3\xA9 Tacvba - Eres\"", status)) << status;

    window.settings.SaveSetting("PlayoutInput", "stream");
    window.settings.SaveSetting("InputUrl", "http://127.0.0.1:" + std::to_string(icecast->port()) + "/status-json.xsl");
    window.settings.SaveSetting("InputMount", "/live");
    parts.input.restart();
    ASSERT_TRUE(parts.input.awaitReading(window.waits, window.serverTimeOut.fromNow()));
    ASSERT_TRUE(parts.input.latestSong()) << icecast->statusJson();
    EXPECT_EQ(parts.input.latestSong()->artist, "Caf\xC3\xA9 Tacvba");
    EXPECT_EQ(parts.input.latestSong()->title, "Eres");
    EXPECT_TRUE(parts.input.readsFrom("http://127.0.0.1:" + std::to_string(icecast->port()), "/live"))
        << "the row that sets this mount is never sent its own title";
}

} // namespace
} // namespace tv::test
