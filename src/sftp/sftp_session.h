#pragma once

#include "shell/job_thread.h"
#include "shell/activity_log.h"
#include "shell/server_time_out.h"
#include "shell/window_waits.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tv {

namespace sftp {
class SshLink;
struct Step;
} // namespace sftp

inline constexpr std::int32_t kSftpPort = 22;

// The web server's SFTP account.
struct SftpAccount {
    std::string host;
    std::int32_t port = kSftpPort;
    std::string user;
    // Used when no key file is given.
    std::string password;
    // A private key in OpenSSH's or PEM form, and its passphrase when it has one.
    std::filesystem::path keyFile;
    std::string passphrase;
    // The fingerprint of the host key the operator accepted ("SHA256:...");
    // empty while none was.
    std::string hostKey;

    bool operator==(const SftpAccount&) const = default;
};

enum class SftpOpenStatus {
    Opened,         // logged in afresh
    Kept,           // the session kept from before still answers
    HostKeyUnknown, // nothing sent: the operator is to accept offeredHostKey
    HostKeyChanged, // refused: the server shows another key than the accepted one
    Failed,         // told in the log
};

struct SftpOpening {
    SftpOpenStatus status = SftpOpenStatus::Failed;
    // The server's host key when it was not the accepted one.
    std::string offeredHostKey;
    // Why no session opened, in a few words for the log; empty when it did,
    // or when the open was turned away unasked (quitting, already busy).
    std::string failure = {};
};

// The station's web server over SFTP. libssh blocks, so its calls run on a
// worker thread of the session's own, while the window's thread waits for
// each in passes that let window events run, bounded by the server time-out
// (uploads: by the time-out without progress). A wait that ends without an
// answer cuts the connection, and the session is dropped; the next open()
// logs in afresh. Each step is told in the activity log, in the FTP session's
// words where FTP has the same step. Nothing secret is ever logged.
class SftpSession final {
public:
    SftpSession(ActivityLog& log, WindowWaits& waits, const ServerTimeOut& timeOut);
    ~SftpSession();
    SftpSession(const SftpSession&) = delete;
    SftpSession& operator=(const SftpSession&) = delete;

    // Keeps the session already open to this same account while it still
    // answers, otherwise logs in afresh: the host key is checked before
    // anything of the account is sent.
    SftpOpening open(const SftpAccount& account);
    // Stores the local file as `remoteName` in `remoteFolder` (as "RemotePath"
    // gives it; relative to the login folder unless it starts with "/"),
    // through the file `temporaryName` beside it, renamed over the page, so
    // the old page stays whole until the new one is complete. True once the
    // server took it.
    bool upload(const std::filesystem::path& localFile, const std::string& remoteFolder,
                const std::string& remoteName, const std::string& temporaryName);
    void close();
    bool isOpen() const { return m_link != nullptr; }

private:
    struct Pending;
    using Work = std::function<sftp::Step(sftp::SshLink&, std::atomic<std::uint64_t>& progress)>;

    // Why the account cannot be used (told), or empty when it can.
    std::string unusable(const SftpAccount& account);
    bool stillAnswers();
    SftpOpening login(const std::shared_ptr<sftp::SshLink>& link, const SftpAccount& account);
    // The failure, told, when the step did not succeed (empty once quitting).
    std::optional<std::string> failedToOpen(const std::optional<sftp::Step>& step, const std::string& host);
    // Runs `work` on the worker and waits for it; nullopt when the wait ended
    // first (time-out, or the program quitting), the connection then cut.
    std::optional<sftp::Step> await(const std::shared_ptr<sftp::SshLink>& link, Work work);
    void drop();
    // The link is ended on the worker's thread, after whatever still uses it.
    void release(std::shared_ptr<sftp::SshLink> link);
    int timeOutMs() const;

    ActivityLog& m_log;
    WindowWaits& m_waits;
    const ServerTimeOut& m_timeOut;
    std::shared_ptr<sftp::SshLink> m_link; // the open session
    SftpAccount m_account;                 // whose session it is
    std::shared_ptr<sftp::SshLink> m_active; // the link a wait is on
    bool m_busy = false;
    JobThread m_worker;
};

} // namespace tv
