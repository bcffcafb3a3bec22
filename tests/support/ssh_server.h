#pragma once

#include "child_process.h"
#include "temp_folder.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tv::test {

// A new ed25519 key pair made by ssh-keygen: the private half in `privateKey`,
// the public one beside it (".pub"). Throws when ssh-keygen fails.
void makeSshKey(const std::filesystem::path& privateKey, const std::string& passphrase);
// The SHA-256 fingerprint of the public half beside `privateKey`, as OpenSSH
// prints it ("SHA256:..."); what went wrong otherwise.
std::string sshFingerprintOf(const std::filesystem::path& privateKey);
// Whether ssh-keygen is here to make keys.
bool canMakeSshKeys();

// OpenSSH's sshd on 127.0.0.1, on a free port, with a configuration file, a
// throw-away host key and authorized keys of its own, serving SFTP only
// (internal-sftp) to one system user, who logs in with the password or with
// a key the test makes. Never the system's sshd. Stopped, with every session
// it serves, when destroyed.
class SshServer final {
public:
    struct Options {
        // A system user of this name is created (home "/", no shell) and its
        // password set at every start: tests running at once with one user
        // must share its password.
        std::string user = "tvsftp";
        std::string password = "sftp-Secret-7";
    };

    explicit SshServer(Options options);
    ~SshServer();
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    // Empty when the server runs; otherwise why it cannot run here (not root,
    // package missing), for GTEST_SKIP.
    const std::string& unavailable() const { return m_unavailable; }
    int port() const { return m_port; }
    const Options& options() const { return m_options; }
    // The host key's SHA-256 fingerprint as OpenSSH prints it ("SHA256:...").
    const std::string& hostKeyFingerprint() const { return m_hostKey; }
    // A folder the user may write in; uploads name it by its absolute path.
    std::filesystem::path root() const { return m_folder.path() / "root"; }
    // The bytes of a file under root(); nullopt when missing.
    std::optional<std::string> stored(const std::string& underRoot) const;

    // Lets the user log in with the key pair whose private half is `privateKey`.
    void authorize(const std::filesystem::path& privateKey);

    // Ends every connection the server holds; it goes on listening.
    void dropConnections();
    // Stops every connection's processes where they are: the connections
    // stay open and answer nothing, until dropped.
    void freezeConnections();

    // What sshd has written to its standard error (LogLevel DEBUG1) from
    // byte `from` on.
    std::string log(std::size_t from = 0) const;
    // Waits, up to 10 s, until the log from byte `from` on holds `text`.
    bool awaitLog(std::size_t from, const std::string& text) const;

private:
    std::string whyUnavailable() const;
    std::string prepare();
    // One start on a fresh port; empty when sshd greets, else what went wrong.
    // An sshd that ended at once most likely lost its port to a parallel test.
    std::string startOnce(bool& endedAtStart);
    void stop();

    Options m_options;
    TempFolder m_folder;
    std::string m_unavailable;
    std::string m_hostKey;
    int m_port = 0;
    std::unique_ptr<ChildProcess> m_sshd;
};

} // namespace tv::test
