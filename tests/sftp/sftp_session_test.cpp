#include "sftp/sftp_session.h"

#include "fake_clock.h"
#include "fake_event_loop.h"
#include "log_recorder.h"
#include "loopback_address.h"
#include "paced_event_loop.h"
#include "shell/paths.h"
#include "ssh_server.h"
#include "temp_folder.h"
#include "web/remote_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <pwd.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace tv {

void PrintTo(SftpOpenStatus status, std::ostream* out)
{
    constexpr const char* kNames[] = {"Opened", "Kept", "HostKeyUnknown", "HostKeyChanged", "Failed"};
    *out << kNames[static_cast<int>(status)];
}

namespace {

using test::FakeClock;
using test::LogRecorder;
using test::SshServer;
using test::TempFolder;

constexpr const char* kPassphrase = "Key-Passphrase-3";

// The window's side of a session: its activity log, its waits on `Loop`, the
// server time-out; and a local folder with the pages.
template <typename Loop>
class SessionTest : public ::testing::Test {
protected:
    // No secret ever reaches the log.
    void TearDown() override
    {
        for (const std::string& line : logged.lines()) {
            for (const std::string& secret : {account.password, std::string(kPassphrase)}) {
                if (!secret.empty()) {
                    EXPECT_EQ(line.find(secret), std::string::npos) << line;
                }
            }
        }
    }

    std::filesystem::path page(const std::string& name, const std::string& bytes)
    {
        folder.write(name, bytes);
        return folder / name;
    }

    TempFolder folder;
    FakeClock clock;
    Loop loop{clock};
    WindowWaits waits{loop};
    ListBox history;
    ActivityLog log{history, clock, folder.path()};
    LogRecorder logged{log};
    ServerTimeOut timeOut{clock};
    SftpAccount account{"127.0.0.1", 22, "tvsftp", "Not-The-Password-1", {}, {}, {}};
    SftpSession session{log, waits, timeOut};
};

// A port that takes connections and never says a word: an SSH server that
// stalls before its greeting.
class SilentListener final {
public:
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = test::loopbackAddress(0);
        socklen_t length = sizeof address;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_fd, 4);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

class StalledServerTest : public SessionTest<test::FakeEventLoop> {
protected:
    StalledServerTest() { account.port = listener.port(); }

    SilentListener listener;
};

TEST_F(StalledServerTest, NoWaitOutlastsTheServerTimeOut)
{
    timeOut.set(20);

    EXPECT_EQ(session.open(account).status, SftpOpenStatus::Failed);

    EXPECT_EQ(logged.lines(), (std::vector<std::string>{
                                  "Connecting to SFTP: 127.0.0.1 (Port " + std::to_string(listener.port()) + ")",
                                  "SFTP server 127.0.0.1 did not answer within the server time-out",
                                  "Failed to open SFTP: 127.0.0.1"}));
    EXPECT_GT(clock.monotonicMs(), 20'000);
    EXPECT_LE(clock.monotonicMs(), 20'010);
    EXPECT_FALSE(session.isOpen());
}

TEST_F(StalledServerTest, QuittingEndsTheWaitWithoutAWord)
{
    loop.post([this] { waits.Quitting = true; }, 1000);

    EXPECT_EQ(session.open(account).status, SftpOpenStatus::Failed);

    EXPECT_EQ(logged.lines(), (std::vector<std::string>{"Connecting to SFTP: 127.0.0.1 (Port " +
                                                        std::to_string(listener.port()) + ")"}));
    EXPECT_LT(clock.monotonicMs(), 2000);
}

TEST_F(StalledServerTest, ACallFromAnEventInsideAWaitIsTurnedAway)
{
    std::optional<SftpOpenStatus> nestedOpen;
    std::optional<bool> nestedUpload;
    loop.post([&] {
        nestedOpen = session.open(account).status;
        nestedUpload = session.upload(page("local.htm", "page"), "/web/", "now.htm", ".now.htm.tvpart");
    }, 1000);

    session.open(account);

    EXPECT_EQ(nestedOpen, SftpOpenStatus::Failed);
    EXPECT_EQ(nestedUpload, false);
    EXPECT_EQ(logged.startingWith("Connecting to SFTP").size(), 1u);
    EXPECT_FALSE(logged.holds("REQUIRES"));
}

TEST_F(StalledServerTest, AnAccountThatCannotServeIsToldAndNothingConnects)
{
    SftpAccount noHost = account;
    noHost.host.clear();
    SftpAccount noSecret = account;
    noSecret.password.clear();

    EXPECT_EQ(session.open(noHost).status, SftpOpenStatus::Failed);
    EXPECT_EQ(session.open(noSecret).status, SftpOpenStatus::Failed);

    EXPECT_EQ(logged.lines(), (std::vector<std::string>{"Unable to open SFTP Connection, no Remote Host!",
                                                        "Unable To open SFTP, no password!"}));
}

TEST_F(StalledServerTest, UploadingNeedsAnOpenSession)
{
    EXPECT_FALSE(session.upload(page("local.htm", "page"), "/web/", "now.htm", ".now.htm.tvpart"));

    EXPECT_TRUE(logged.has("UpdateRemoteHtml REQUIRES that the SFTP connection be open!"));
}

// The key is opened before anything connects: a key that cannot serve costs
// no connection and sends nothing.
struct KeyFileRow {
    const char* name;
    std::string passphraseMade; // empty: no key file is made
    std::string passphraseGiven;
    std::string content;        // written over the key when not empty
    bool folder = false;        // the key file's path is a folder
    std::string line;           // with KEY for the key file's path
};

void PrintTo(const KeyFileRow& row, std::ostream* out)
{
    *out << row.name;
}

class KeyFileTest : public SessionTest<test::PacedEventLoop>, public ::testing::WithParamInterface<KeyFileRow> {
protected:
    KeyFileTest() { account.port = listener.port(); }

    SilentListener listener;
};

TEST_P(KeyFileTest, AKeyFileThatCannotServeEndsTheLoginBeforeItStarts)
{
    if (!test::canMakeSshKeys())
        GTEST_SKIP() << "ssh-keygen is missing (openssh-client)";
    const KeyFileRow& row = GetParam();
    account.keyFile = folder / "id_test";
    account.passphrase = row.passphraseGiven;
    if (!row.passphraseMade.empty())
        test::makeSshKey(account.keyFile, row.passphraseMade == "-" ? "" : row.passphraseMade);
    if (!row.content.empty())
        folder.write("id_test", row.content);
    if (row.folder)
        std::filesystem::create_directory(account.keyFile);

    EXPECT_EQ(session.open(account).status, SftpOpenStatus::Failed);

    std::string line = row.line;
    line.replace(line.find("KEY"), 3, account.keyFile.string());
    EXPECT_EQ(logged.lines(), (std::vector<std::string>{line, "Failed to open SFTP: 127.0.0.1"}));
}

INSTANTIATE_TEST_SUITE_P(
    KeyFiles, KeyFileTest,
    ::testing::Values(
        KeyFileRow{"Missing", "", "", "", false, "SFTP key file missing: KEY"},
        KeyFileRow{"AFolder", "", "", "", true, "SFTP key file unreadable: KEY (not a file)"},
        KeyFileRow{"WrongPassphrase", kPassphrase, "Not-The-Passphrase", "", false,
                   "SFTP key file KEY holds no private key that opens with the passphrase given (wrong passphrase?)"},
        KeyFileRow{"NoPassphraseForAnEncryptedKey", kPassphrase, "", "", false,
                   "SFTP key file KEY holds no private key that opens with the passphrase given (wrong passphrase?)"},
        KeyFileRow{"NoKeyInside", "-", "", "just some text\n", false,
                   "SFTP key file KEY holds no private key that opens with the passphrase given (wrong passphrase?)"}),
    [](const auto& info) { return std::string(info.param.name); });

// One sshd for the whole test program, started by its first test.
SshServer& sharedServer()
{
    static SshServer server(SshServer::Options{});
    return server;
}

class SftpServerTest : public SessionTest<test::PacedEventLoop> {
protected:
    void SetUp() override
    {
        if (!server.unavailable().empty())
            GTEST_SKIP() << server.unavailable();
        account.port = server.port();
        account.password = server.options().password;
        account.hostKey = server.hostKeyFingerprint();
    }

    // A fresh folder under the server's root, the user's to write in unless
    // `readOnly`; as an upload names it (absolute, ending in "/").
    std::string remoteFolder(bool readOnly = false)
    {
        static int made = 0;
        const std::filesystem::path made_path = server.root() / ("folder" + std::to_string(++made));
        std::filesystem::create_directories(made_path);
        const passwd* user = ::getpwnam(server.options().user.c_str());
        if (!readOnly && user)
            ::chown(made_path.c_str(), user->pw_uid, user->pw_gid);
        return made_path.string() + "/";
    }

    std::optional<std::string> stored(const std::string& remoteFolder, const std::string& name) const
    {
        const std::filesystem::path relative =
            std::filesystem::path(remoteFolder + name).lexically_relative(server.root());
        return server.stored(relative.string());
    }

    std::set<std::string> namesIn(const std::string& remoteFolder) const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(remoteFolder))
            names.insert(entry.path().filename().string());
        return names;
    }

    SshServer& server = sharedServer();
};

// Every byte value, CR LF and NUL among them, across several write requests.
std::string everyByte(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

TEST_F(SftpServerTest, StoresBothPagesByteForByteAndReplacesThem)
{
    const std::string remote = remoteFolder();
    const std::string remotePath = remote + "now.htm";
    const std::string nowPage = "<html>\r\n<p>Caf\xE9 Playing Now: Nora Vale - Harbour Lights</p>\r\n</html>";
    const std::string historyPage = everyByte(100'003);

    ASSERT_EQ(session.open(account).status, SftpOpenStatus::Opened);
    const std::filesystem::path local = page("local.htm", nowPage);
    EXPECT_TRUE(
        session.upload(local, paths::ExtractPath(remotePath, false, true), remotePageName(local, "", remotePath),
                       temporaryPageName(remotePageName(local, "", remotePath))));
    EXPECT_TRUE(
        session.upload(page("SongHistory.htm", historyPage), remote, "SongHistory.htm", ".SongHistory.htm.tvpart"));

    EXPECT_EQ(stored(remote, "now.htm"), nowPage);
    EXPECT_EQ(stored(remote, "SongHistory.htm"), historyPage);
    EXPECT_EQ(namesIn(remote), (std::set<std::string>{"now.htm", "SongHistory.htm"}));
    const std::string port = std::to_string(server.port());
    EXPECT_EQ(logged.lines(),
              (std::vector<std::string>{
                  "Connecting to SFTP: 127.0.0.1 (Port " + port + ")", "SFTP Connection established to: 127.0.0.1",
                  "SFTP host key of 127.0.0.1 verified: " + server.hostKeyFingerprint(),
                  "SFTP Connected. Authenticating...tvsftp", "Sending SFTP Pass =*******", "SFTP Login Successful.",
                  "SFTP ready on 127.0.0.1: each page replaces the old one in one step",
                  "Uploaded now.htm to 127.0.0.1 " + remote, "Uploaded SongHistory.htm to 127.0.0.1 " + remote}));

    EXPECT_TRUE(session.upload(page("local.htm", "the next song"), remote, "now.htm", ".now.htm.tvpart"));
    EXPECT_EQ(stored(remote, "now.htm"), "the next song");
    EXPECT_EQ(namesIn(remote), (std::set<std::string>{"now.htm", "SongHistory.htm"}));
}

TEST_F(SftpServerTest, KeepsTheSessionAndOpensItAnewOnceTheServerDroppedIt)
{
    const std::string remote = remoteFolder();
    const std::size_t mark = server.log().size();
    ASSERT_EQ(session.open(account).status, SftpOpenStatus::Opened);
    ASSERT_TRUE(session.upload(page("local.htm", "first"), remote, "now.htm", ".now.htm.tvpart"));

    EXPECT_EQ(session.open(account).status, SftpOpenStatus::Kept);
    EXPECT_TRUE(session.upload(page("local.htm", "second"), remote, "now.htm", ".now.htm.tvpart"));
    EXPECT_TRUE(logged.has("SFTP Connection to 127.0.0.1 kept open"));
    EXPECT_EQ(logged.startingWith("Connecting to SFTP").size(), 1u);

    server.dropConnections();
    EXPECT_EQ(session.open(account).status, SftpOpenStatus::Opened);
    EXPECT_TRUE(session.upload(page("local.htm", "third"), remote, "now.htm", ".now.htm.tvpart"));

    EXPECT_EQ(stored(remote, "now.htm"), "third");
    const std::size_t closed = logged.indexOf("Connection with 127.0.0.1 closed.");
    ASSERT_LT(closed + 1, logged.lines().size());
    EXPECT_EQ(logged.lines()[closed + 1], "Connecting to SFTP: 127.0.0.1 (Port " + std::to_string(server.port()) + ")");
    EXPECT_EQ(logged.startingWith("Connecting to SFTP").size(), 2u);
    const std::string sshd = server.log(mark);
    std::size_t logins = 0;
    for (std::size_t at = sshd.find("Accepted password"); at != std::string::npos;
         at = sshd.find("Accepted password", at + 1))
        ++logins;
    EXPECT_EQ(logins, 2u);
}

TEST_F(SftpServerTest, AnotherAccountIsNotServedByTheKeptSession)
{
    ASSERT_EQ(session.open(account).status, SftpOpenStatus::Opened);
    SftpAccount wrong = account;
    wrong.password = "Not-The-Password-2";

    const SftpOpening opening = session.open(wrong);

    EXPECT_EQ(opening.status, SftpOpenStatus::Failed);
    EXPECT_EQ(opening.failure, "SFTP login refused for tvsftp (password)");
    EXPECT_FALSE(session.isOpen());
    EXPECT_TRUE(logged.has("SFTP login refused for tvsftp (password)"));
    EXPECT_TRUE(logged.has("Failed to open SFTP: 127.0.0.1"));
    EXPECT_FALSE(session.upload(page("local.htm", "page"), remoteFolder(), "now.htm", ".now.htm.tvpart"));
    EXPECT_TRUE(logged.has("UpdateRemoteHtml REQUIRES that the SFTP connection be open!"));
}

struct KeyLoginRow {
    const char* name;
    std::string passphrase;
    bool authorized;
    SftpOpenStatus status;
};

void PrintTo(const KeyLoginRow& row, std::ostream* out)
{
    *out << row.name;
}

class KeyLoginTest : public SftpServerTest, public ::testing::WithParamInterface<KeyLoginRow> {};

TEST_P(KeyLoginTest, LogsInWithTheKeyAlone)
{
    const KeyLoginRow& row = GetParam();
    account.keyFile = folder / "id_station";
    account.passphrase = row.passphrase;
    account.password.clear();
    test::makeSshKey(account.keyFile, row.passphrase);
    if (row.authorized)
        server.authorize(account.keyFile);

    EXPECT_EQ(session.open(account).status, row.status);

    EXPECT_TRUE(logged.has("Sending SFTP key of " + account.keyFile.string()));
    if (row.status == SftpOpenStatus::Opened) {
        const std::string remote = remoteFolder();
        EXPECT_TRUE(session.upload(page("local.htm", "by key"), remote, "now.htm", ".now.htm.tvpart"));
        EXPECT_EQ(stored(remote, "now.htm"), "by key");
    } else {
        EXPECT_TRUE(logged.has("SFTP login refused for tvsftp (key)"));
        EXPECT_TRUE(logged.has("Failed to open SFTP: 127.0.0.1"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyLoginTest,
    ::testing::Values(KeyLoginRow{"WithoutPassphrase", "", true, SftpOpenStatus::Opened},
                      KeyLoginRow{"WithPassphrase", kPassphrase, true, SftpOpenStatus::Opened},
                      KeyLoginRow{"NotTheUsersKey", "", false, SftpOpenStatus::Failed}),
    [](const auto& info) { return std::string(info.param.name); });

struct HostKeyRow {
    const char* name;
    bool accepted; // some key was accepted before (another than the server's)
    SftpOpenStatus status;
};

void PrintTo(const HostKeyRow& row, std::ostream* out)
{
    *out << row.name;
}

class HostKeyCheckTest : public SftpServerTest, public ::testing::WithParamInterface<HostKeyRow> {};

TEST_P(HostKeyCheckTest, AKeyNotAcceptedGetsNothingOfTheAccount)
{
    const HostKeyRow& row = GetParam();
    account.hostKey.clear();
    if (row.accepted) {
        test::makeSshKey(folder / "other_host_key", "");
        account.hostKey = test::sshFingerprintOf(folder / "other_host_key");
    }
    const std::size_t mark = server.log().size();

    const SftpOpening opening = session.open(account);

    EXPECT_EQ(opening.status, row.status);
    EXPECT_EQ(opening.offeredHostKey, server.hostKeyFingerprint());
    EXPECT_FALSE(session.isOpen());
    const std::string refusal = logged.lines().back();
    EXPECT_NE(refusal.find(server.hostKeyFingerprint()), std::string::npos) << refusal;
    if (row.accepted) {
        EXPECT_NE(refusal.find(account.hostKey), std::string::npos) << refusal;
    }
    EXPECT_FALSE(logged.holds("Authenticating"));
    // Once the server saw the connection end, it has heard all it ever will.
    ASSERT_TRUE(server.awaitLog(mark, "Connection closed by 127.0.0.1")) << server.log(mark);
    EXPECT_EQ(server.log(mark).find("userauth-request"), std::string::npos) << server.log(mark);

    // Accepted, the key lets the login go on.
    account.hostKey = opening.offeredHostKey;
    EXPECT_EQ(session.open(account).status, SftpOpenStatus::Opened);
}

INSTANTIATE_TEST_SUITE_P(HostKeys, HostKeyCheckTest,
                         ::testing::Values(HostKeyRow{"NoneAcceptedYet", false, SftpOpenStatus::HostKeyUnknown},
                                           HostKeyRow{"AnotherAccepted", true, SftpOpenStatus::HostKeyChanged}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SftpServerTest, AMissingFolderIsToldAndTheSessionServesOn)
{
    const std::string missing = remoteFolder() + "missing/";
    ASSERT_EQ(session.open(account).status, SftpOpenStatus::Opened);

    EXPECT_FALSE(session.upload(page("local.htm", "page"), missing, "now.htm", ".now.htm.tvpart"));

    EXPECT_EQ(logged.lines().back(), "Failed when uploading: " + missing + " now.htm (creating " + missing +
                                         ".now.htm.tvpart: No such file)");
    EXPECT_TRUE(session.isOpen());
    const std::string remote = remoteFolder();
    EXPECT_TRUE(session.upload(page("local.htm", "page"), remote, "now.htm", ".now.htm.tvpart"));
    EXPECT_FALSE(logged.holds("being reset"));
}

TEST_F(SftpServerTest, AReadOnlyFolderKeepsTheOldPageWhole)
{
    const std::string remote = remoteFolder(true);
    std::ofstream(remote + "now.htm", std::ios::binary) << "old page";
    ASSERT_EQ(session.open(account).status, SftpOpenStatus::Opened);

    EXPECT_FALSE(session.upload(page("local.htm", "new page"), remote, "now.htm", ".now.htm.tvpart"));

    EXPECT_EQ(logged.lines().back(), "Failed when uploading: " + remote + " now.htm (creating " + remote +
                                         ".now.htm.tvpart: Permission denied)");
    EXPECT_EQ(stored(remote, "now.htm"), "old page");
    EXPECT_EQ(namesIn(remote), std::set<std::string>{"now.htm"});
}

// A page large enough to be caught on its way.
const std::size_t kLargePage = 32u << 20;

class InterruptedUploadTest : public SftpServerTest {
protected:
    // Runs `act` at the first pass of the window's waits that finds the
    // temporary file begun on the server.
    void whenTheUploadHasBegun(const std::string& remote, std::function<void()> act)
    {
        loop.onPass = [this, remote, act = std::move(act)] {
            std::error_code ec;
            if (!m_acted && std::filesystem::file_size(remote + ".now.htm.tvpart", ec) > 0 && !ec) {
                m_acted = true;
                act();
            }
        };
    }
    bool acted() const { return m_acted; }

private:
    bool m_acted = false;
};

TEST_F(InterruptedUploadTest, AConnectionDroppedMidUploadLeavesTheOldPageWhole)
{
    const std::string remote = remoteFolder();
    ASSERT_EQ(session.open(account).status, SftpOpenStatus::Opened);
    ASSERT_TRUE(session.upload(page("local.htm", "old page"), remote, "now.htm", ".now.htm.tvpart"));
    whenTheUploadHasBegun(remote, [this] { server.dropConnections(); });

    EXPECT_FALSE(session.upload(page("local.htm", everyByte(kLargePage)), remote, "now.htm", ".now.htm.tvpart"));

    ASSERT_TRUE(acted()) << "the upload ended before it could be cut";
    EXPECT_EQ(stored(remote, "now.htm"), "old page");
    const std::vector<std::string>& lines = logged.lines();
    EXPECT_EQ(lines[lines.size() - 2].rfind("Failed when uploading: " + remote + " now.htm (writing ", 0), 0u)
        << lines[lines.size() - 2];
    EXPECT_EQ(lines.back(), "Owing to Errors, SFTP Connection being reset");
    EXPECT_FALSE(session.isOpen());

    loop.onPass = nullptr;
    EXPECT_EQ(session.open(account).status, SftpOpenStatus::Opened);
    EXPECT_TRUE(session.upload(page("local.htm", "new page"), remote, "now.htm", ".now.htm.tvpart"));
    EXPECT_EQ(stored(remote, "now.htm"), "new page");
}

TEST_F(InterruptedUploadTest, AStalledUploadEndsAtTheServerTimeOut)
{
    const std::string remote = remoteFolder();
    ASSERT_EQ(session.open(account).status, SftpOpenStatus::Opened);
    ASSERT_TRUE(session.upload(page("local.htm", "old page"), remote, "now.htm", ".now.htm.tvpart"));
    bool frozen = false;
    whenTheUploadHasBegun(remote, [&] {
        server.freezeConnections();
        frozen = true;
    });
    // The server answers nothing from now on; the clock jumps past the time-out at each pass.
    const auto pass = loop.onPass;
    loop.onPass = [&, pass] {
        pass();
        if (frozen)
            clock.advance(timeOut.seconds() * 1000 + 1000);
    };

    EXPECT_FALSE(session.upload(page("local.htm", everyByte(kLargePage)), remote, "now.htm", ".now.htm.tvpart"));

    ASSERT_TRUE(frozen) << "the upload ended before it could be stalled";
    const std::vector<std::string>& lines = logged.lines();
    EXPECT_EQ(lines[lines.size() - 2], "Timed out when uploading: " + remote + " now.htm");
    EXPECT_EQ(lines.back(), "Owing to Errors, SFTP Connection being reset");
    EXPECT_FALSE(session.isOpen());
    EXPECT_EQ(stored(remote, "now.htm"), "old page");

    server.dropConnections();
    loop.onPass = nullptr;
    EXPECT_EQ(session.open(account).status, SftpOpenStatus::Opened);
}

} // namespace
} // namespace tv
