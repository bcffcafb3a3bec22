// The web steps of the program on the real Qt platform, uploading the pages
// and the album-art tables over SFTP to OpenSSH's sshd on loopback; the tests
// read back from the server's disk what it stored.
#include "ssh_server.h"
#include "web_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>

namespace tv {
namespace {

using test::kMarker;
using test::SshServer;

SshServer& sharedServer()
{
    static SshServer server(SshServer::Options{});
    return server;
}

class WebPagesOverSftp : public test::UpdatingProgram {
protected:
    void SetUp() override
    {
        if (!sharedServer().unavailable().empty())
            GTEST_SKIP() << sharedServer().unavailable();
        SshServer& server = sharedServer();
        remote = (server.root() / ("run-" + std::to_string(++runs))).string() + "/";
        std::filesystem::create_directories(remote);
        std::filesystem::permissions(remote, std::filesystem::perms::all);
        platform::KeyValueStore& settings = program.services().settings;
        settings.write("CartwellPath", (folder / "cartwell").string());
        settings.write("ProperCase", "False");
        settings.write("SongHistoryCount", "3");
        settings.write("Webactivate", "True");
        settings.write("AmazonEnabled", "1");
        settings.write("AlbumArtProvider", "itunes");
        settings.write("ITunesHost", "127.0.0.1:1");
        settings.write("WebProtocol", "sftp");
        settings.write("WebFTP", "127.0.0.1:" + std::to_string(server.port()));
        settings.write("WebUserName", server.options().user);
        settings.write("RemotePath", remote + "now.htm");
        program.services().secrets.write("WebPassword", server.options().password);
        folder.write("program/local.htm", std::string("<p>") + kMarker + kMarker + "</p>");
        folder.write("program/SongHistory.htm", std::string("<ul>") + kMarker + kMarker + "</ul>");
        play("Nora Vale", "Harbour Lights");
    }

    std::optional<std::string> stored(const std::string& name) const
    {
        return sharedServer().stored(
            std::filesystem::relative(std::filesystem::path(remote) / name, sharedServer().root()).string());
    }

    inline static int runs = 0;
    std::string remote;
};

TEST_F(WebPagesOverSftp, WithTheAcceptedHostKeyThePagesAndTablesLandOnTheServer)
{
    program.services().settings.write("WebHostKey", sharedServer().hostKeyFingerprint());

    run();

    // Byte for byte as the page was written here.
    EXPECT_EQ(stored("now.htm"), std::string("<p>") + kMarker + "Playing Now: Nora Vale - Harbour Lights" + kMarker + "</p>");
    EXPECT_NE(stored("SongHistory.htm").value_or("").find("Nora Vale - Harbour Lights"), std::string::npos);
    EXPECT_TRUE(stored("ATableUK.htm").has_value());
    EXPECT_TRUE(stored("ATableUS.htm").has_value());
    EXPECT_EQ(logged("Uploaded now.htm to 127.0.0.1 " + remote), 1u);
    EXPECT_TRUE(program.dialogs.messages.empty());
    // Not kept alive: the session ends with the run.
    EXPECT_FALSE(program.window().parts().sftp.isOpen());
}

TEST_F(WebPagesOverSftp, AFirstHostKeyIsStoredOnlyOnceTheOperatorAcceptedIt)
{
    program.dialogs.answers = {platform::Answer::No};
    run();
    EXPECT_FALSE(stored("now.htm").has_value());
    EXPECT_FALSE(program.services().settings.read("WebHostKey").has_value());
    ASSERT_EQ(program.dialogs.messages.size(), 1u);
    EXPECT_NE(program.dialogs.messages[0].prompt.find(sharedServer().hostKeyFingerprint()), std::string::npos);

    program.dialogs.answers = {platform::Answer::Yes};
    run();
    EXPECT_EQ(program.services().settings.read("WebHostKey"), sharedServer().hostKeyFingerprint());
    EXPECT_TRUE(stored("now.htm").has_value());
}

TEST_F(WebPagesOverSftp, AChangedHostKeyRefusesTheLoginAndSendsNothing)
{
    program.services().settings.write("WebHostKey", "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");

    run();

    EXPECT_FALSE(stored("now.htm").has_value());
    EXPECT_TRUE(program.dialogs.messages.empty());
    EXPECT_EQ(program.services().settings.read("WebHostKey"), "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
}

// "$KEY" in a row stands for the server's host key.
std::string withServerKey(std::string text)
{
    if (const std::size_t at = text.find("$KEY"); at != std::string::npos)
        text.replace(at, 4, sharedServer().hostKeyFingerprint());
    return text;
}

// A login that fails is told in SFTP's words, with why the session failed.
struct NoConnectionRow {
    std::string name;
    std::map<std::string, std::string> settings;
    std::optional<std::string> password;
    // The host key the operator accepted earlier (none: asked, and declined).
    std::string acceptedKey;
    // Why, after "No Connection: ".
    std::string why;
};

void PrintTo(const NoConnectionRow& row, std::ostream* out)
{
    *out << row.name;
}

class SftpWithoutConnection : public WebPagesOverSftp, public ::testing::WithParamInterface<NoConnectionRow> {};

TEST_P(SftpWithoutConnection, TheLogSaysNoSftpDataGoesAndWhy)
{
    const NoConnectionRow& row = GetParam();
    if (!row.acceptedKey.empty())
        program.services().settings.write("WebHostKey", withServerKey(row.acceptedKey));
    for (const auto& [name, value] : row.settings)
        program.services().settings.write(name, value);
    if (row.password)
        program.services().secrets.write("WebPassword", *row.password);
    program.dialogs.answers = {platform::Answer::No};

    run();

    EXPECT_EQ(logged("No SFTP data will be sent. No Connection: " + withServerKey(row.why) + "."), 1u);
    EXPECT_EQ(loggedHolding("No FTP data"), 0u);
    EXPECT_FALSE(stored("now.htm").has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SftpWithoutConnection,
    ::testing::Values(
        NoConnectionRow{"WrongPassword", {}, "wrong", "$KEY", "SFTP login refused for tvsftp (password)"},
        NoConnectionRow{"NoPassword", {}, "", "$KEY", "no password"},
        NoConnectionRow{"NothingListens", {{"WebFTP", "127.0.0.1:1"}}, std::nullopt, "$KEY", "Connection refused"},
        NoConnectionRow{"NoPort", {{"WebFTP", "127.0.0.1:ssh"}}, std::nullopt, "$KEY",
                        "The port must be a whole number from 1 to 65535"},
        NoConnectionRow{"ChangedHostKey", {}, std::nullopt, "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
                        "the host key has changed to $KEY"},
        NoConnectionRow{"NewHostKeyDeclined", {}, std::nullopt, "", "the host key $KEY is not accepted yet"}),
    [](const ::testing::TestParamInfo<NoConnectionRow>& info) { return info.param.name; });

} // namespace
} // namespace tv
