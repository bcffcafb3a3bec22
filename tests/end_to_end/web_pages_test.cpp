// The web steps of the program on the real Qt platform, uploading through its
// own FTP client to real FTP servers on loopback; the tests read back from the
// server's disk what it stored.
#include "web_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tv {
namespace {

using test::asStoredBy;
using test::FtpServer;
using test::marked;
using test::serverKindName;
using test::WebPages;

class WebPagesEndToEnd : public WebPages, public ::testing::WithParamInterface<FtpServer::Kind> {
protected:
    void SetUp() override { useServer({GetParam()}); }
};

TEST_P(WebPagesEndToEnd, BothPagesLandOnTheServerAsWritten)
{
    run();

    expectBothPagesStored(GetParam());
    EXPECT_EQ(logged("Uploaded now.htm to 127.0.0.1 /"), 1u);
    EXPECT_EQ(logged("Uploaded SongHistory.htm to 127.0.0.1 /"), 1u);
    EXPECT_TRUE(program.window().ftp().isClosed());
}

// A visitor who opened the old page reads it whole: the new one is a file of
// its own, renamed over it once the server has it all.
TEST_P(WebPagesEndToEnd, ANewPageTakesTheOldOnesPlaceWhole)
{
    run();
    const std::filesystem::path page = server->root() / "now.htm";
    std::ifstream visitor(page, std::ios::binary);
    const std::string before = server->stored("/now.htm").value_or("");
    play("Ada Quist", "Northern Line");

    run();

    EXPECT_NE(server->stored("/now.htm").value_or("").find("Playing Now: Ada Quist - Northern Line"),
              std::string::npos);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(visitor), {}), before);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(server->root()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"SongHistory.htm", "now.htm"}));
    EXPECT_EQ(logged("Uploaded now.htm to 127.0.0.1 /"), 2u);
}

TEST_P(WebPagesEndToEnd, AKeptConnectionServesTheNextRunWithoutLoggingInAgain)
{
    runTwiceOnAKeptConnection();
}

TEST_P(WebPagesEndToEnd, AWrongPasswordStoresNothing)
{
    program.services().secrets.write("WebPassword", "wrong");
    run();
    EXPECT_EQ(logged("Failed to open FTP: 127.0.0.1"), 1u);
    EXPECT_EQ(logged("No FTP data will be sent. No Connection."), 1u);
    EXPECT_FALSE(server->stored("/now.htm").has_value());
}

INSTANTIATE_TEST_SUITE_P(Servers, WebPagesEndToEnd,
                         ::testing::Values(FtpServer::Kind::Vsftpd, FtpServer::Kind::Pyftpdlib),
                         serverKindName);

TEST_F(WebPages, AMultiLineGreetingIsOneReply)
{
    FtpServer::Options options;
    options.multiLineGreeting = true;
    useServer(options);
    run();
    EXPECT_EQ(logged("FTP Connected. Authenticating...tvftp"), 1u);
    EXPECT_TRUE(server->stored("/now.htm").has_value());
}

TEST_F(WebPages, EveryByteOfALargePageIsStoredUnchanged)
{
    useServer({});
    std::string page = marked("");
    while (page.size() < (20u << 20))
        for (int byte = 0; byte < 256; ++byte)
            page += static_cast<char>(byte);
    folder.write("program/local.htm", page);
    run();
    const std::optional<std::string> stored = server->stored("/now.htm");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->size(), page.size() + std::string("Playing Now: Nora Vale - Harbour Lights\r\n").size());
    EXPECT_EQ(stored->substr(stored->size() - 1000), page.substr(page.size() - 998) + "\r\n");
}

// A server that takes the data in more slowly than the time-out allows: the
// page arrives whole, or the old page stays and the log says the upload
// failed. Never a cut page.
TEST_F(WebPages, ASlowServerGetsThePageWholeOrKeepsTheOldOne)
{
    FtpServer::Options options;
    options.kind = FtpServer::Kind::Pyftpdlib;
    options.readLimit = 16 * 1024;
    useServer(options);
    program.services().settings.write("ServerTimeOut", "2");
    const std::string filler(256 * 1024, 'x'); // sixteen seconds at the server's pace
    folder.write("program/local.htm", "<p>" + marked("") + filler + "</p>");
    std::ofstream(server->root() / "now.htm", std::ios::binary) << "old page";

    run();

    const std::string stored = server->stored("/now.htm").value_or("");
    const auto& items = program.window().window().ui.lstHistory.items();
    const bool failed = std::any_of(items.begin(), items.end(), [](const std::string& item) {
        return item.find("Failed when uploading: / now.htm") != std::string::npos;
    });
    if (logged("Uploaded now.htm to 127.0.0.1 /") == 1) {
        EXPECT_EQ(stored, asStoredBy(options.kind, "<p>" + marked("Playing Now: Nora Vale - Harbour Lights") + filler +
                                                       "</p>\r\n"));
        EXPECT_FALSE(failed);
    } else {
        EXPECT_EQ(stored, "old page");
        EXPECT_TRUE(failed);
    }
}

} // namespace
} // namespace tv
