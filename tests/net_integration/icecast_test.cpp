#include "icecast_server.h"
#include "qt_net_window.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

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
    OldStyleSource source(icecast.port() + 1, IcecastServer::kSourcePassword);
    std::string status;
    ASSERT_TRUE(statusShows(icecast, "/sc\"", status)) << status << icecast.diagnostics();

    setRow(0, icecast.port(), IcecastServer::kSourcePassword);
    rules.setPrependText("On air: ");
    servers.UpdateShoutcastServer(0, "Artist - Title & More");
    EXPECT_TRUE(statusShows(icecast, "\"title\":\"On air: Artist - Title & More\"", status)) << status;

    // Bytes above 127 go through unchanged: Windows-1252 text shows as the
    // same letters on the server.
    rules.setPrependText("");
    servers.UpdateShoutcastServer(0, "Caf\xE9 - Cr\xE8me");
    EXPECT_TRUE(statusShows(icecast, "\"title\":\"Caf\xC3\xA9 - Cr\xC3\xA8me\"", status)) << status;
}

TEST_F(IcecastTest, TheUpdateRequestItselfIsAccepted)
{
    IcecastServer icecast;
    OldStyleSource source(icecast.port() + 1, IcecastServer::kSourcePassword);
    std::string status;
    ASSERT_TRUE(statusShows(icecast, "/sc\"", status)) << status << icecast.diagnostics();

    HttpRequest& request = http.request();
    request.RemoteHost = "127.0.0.1";
    request.RemotePort = icecast.port();
    request.Path = "admin.cgi?pass=hackme&mode=updinfo&song=A%20%2D%20B";
    request.Reply.clear();
    EXPECT_EQ(http.HttpSend(), "");
    EXPECT_NE(request.Reply.find("Metadata update successful"), std::string::npos) << request.Reply;

    request.Path = "admin.cgi?pass=wrong&mode=updinfo&song=X";
    request.Reply.clear();
    http.HttpSend();
    EXPECT_EQ(request.Reply.find("Metadata update successful"), std::string::npos);
    EXPECT_TRUE(statusShows(icecast, "\"title\":\"A - B\"", status)) << status;
}

} // namespace
} // namespace tv::test
