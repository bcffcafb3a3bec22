#pragma once

#include "test_authority.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace tv::test {

// A real FTP server on 127.0.0.1, started on free ports for one test and
// stopped (and waited for) when destroyed. The account's "/" is root().
class FtpServer final {
public:
    enum class Kind { Vsftpd, Pyftpdlib };
    struct Options {
        Kind kind = Kind::Vsftpd;
        // vsftpd logs in a system user of this name, whose password every start
        // sets: tests running at once with one user must share its password.
        std::string user = "tvftp";
        std::string password = "secret";
        // vsftpd only: a greeting of several lines (a banner file).
        bool multiLineGreeting = false;
        // pyftpdlib only: the bytes a second its data connections read (0: no limit).
        int readLimit = 0;
        // Explicit TLS with this certificate, required for the login and every
        // data connection (vsftpd also requires the data connections to
        // resume the control connection's session, as it does by default).
        std::optional<ServerCertificate> tls = {};
    };

    explicit FtpServer(Options options);
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    // Empty when the server runs; otherwise why it cannot run here (not root,
    // package missing), for GTEST_SKIP.
    const std::string& unavailable() const { return m_unavailable; }
    int port() const { return m_port; }
    const Options& options() const { return m_options; }
    // The folder the account sees as "/".
    const std::filesystem::path& root() const { return m_root; }
    // The bytes of a file the server stored, by its path under "/"; nullopt when missing.
    std::optional<std::string> stored(const std::string& remotePath) const;

private:
    std::string whyUnavailable() const;
    std::string prepareVsftpd();
    // One try on fresh ports; empty when the server greets, else what went wrong.
    // A server that ended at once most likely lost a port to a parallel test.
    std::string startOnce(bool& endedAtStart);
    void stop();
    std::string serverOutput() const;

    Options m_options;
    std::filesystem::path m_folder;
    std::filesystem::path m_root;
    std::string m_unavailable;
    int m_port = 0;
    pid_t m_pid = -1;
};

} // namespace tv::test
