#include "sftp/sftp_session.h"

#include "sftp/host_key.h"
#include "sftp/page_upload.h"
#include "sftp/ssh_link.h"
#include "shell/busy_scope.h"
#include "shell/failure.h"
#include "shell/files.h"

#include <algorithm>
#include <utility>

namespace tv {
namespace {

// Pass length of every wait, in milliseconds: how late the window hears that
// the worker finished.
constexpr int kPassMs = 5;

} // namespace

struct SftpSession::Pending {
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> progress{0};
    sftp::Step step;
};

SftpSession::SftpSession(ActivityLog& log, WindowWaits& waits, const ServerTimeOut& timeOut)
    : m_log(log), m_waits(waits), m_timeOut(timeOut)
{
}

SftpSession::~SftpSession()
{
    if (m_active)
        m_active->cut();
    drop();
}

SftpOpening SftpSession::open(const SftpAccount& account)
{
    if (m_busy)
        return {};
    const BusyScope busy(m_busy);
    if (m_link && account == m_account && stillAnswers())
        return {SftpOpenStatus::Kept, {}};
    drop();
    if (std::string failure = unusable(account); !failure.empty())
        return {SftpOpenStatus::Failed, {}, std::move(failure)};
    auto link = std::make_shared<sftp::SshLink>(timeOutMs());
    SftpOpening opening = login(link, account);
    if (opening.status == SftpOpenStatus::Opened) {
        m_link = std::move(link);
        m_account = account;
    } else {
        release(std::move(link));
    }
    return opening;
}

std::string SftpSession::unusable(const SftpAccount& account)
{
    if (account.host.empty()) {
        m_log.LogActivity("Unable to open SFTP Connection, no Remote Host!");
        return "no remote host";
    }
    if (account.keyFile.empty() && account.password.empty()) {
        m_log.LogActivity("Unable To open SFTP, no password!");
        return "no password";
    }
    return {};
}

bool SftpSession::stillAnswers()
{
    const std::optional<sftp::Step> step = await(m_link, [](sftp::SshLink& link, auto&) { return link.probe(); });
    if (step && step->ok) {
        m_log.LogActivity("SFTP Connection to " + m_account.host + " kept open");
        return true;
    }
    if (step)
        m_log.LogActivity("Connection with " + m_account.host + " closed.");
    else if (!m_waits.Quitting)
        m_log.LogActivity("SFTP server " + m_account.host + " did not answer within the server time-out");
    return false;
}

SftpOpening SftpSession::login(const std::shared_ptr<sftp::SshLink>& link, const SftpAccount& account)
{
    const std::string& host = account.host;
    // The key is opened first: a key that cannot serve costs no connection.
    if (!account.keyFile.empty()) {
        const auto step = await(link, [file = account.keyFile, passphrase = account.passphrase](
                                          sftp::SshLink& l, auto&) { return l.loadKey(file, passphrase); });
        if (auto failure = failedToOpen(step, host))
            return {SftpOpenStatus::Failed, {}, std::move(*failure)};
    }

    m_log.LogActivity("Connecting to SFTP: " + host + " (Port " + std::to_string(account.port) + ")");
    const auto connected =
        await(link, [host, port = account.port](sftp::SshLink& l, auto&) { return l.connect(host, port); });
    if (connected && !connected->ok)
        m_log.LogActivity("Error Connecting to: " + host);
    if (auto failure = failedToOpen(connected, host))
        return {SftpOpenStatus::Failed, {}, std::move(*failure)};
    m_log.LogActivity("SFTP Connection established to: " + host);

    const HostKeyDecision decision = decideHostKey(host, account.hostKey, link->fingerprint());
    m_log.LogActivity(decision.line);
    if (decision.verdict == HostKeyVerdict::Unknown)
        return {SftpOpenStatus::HostKeyUnknown, link->fingerprint(),
                "the host key " + link->fingerprint() + " is not accepted yet"};
    if (decision.verdict == HostKeyVerdict::Changed)
        return {SftpOpenStatus::HostKeyChanged, link->fingerprint(),
                "the host key has changed to " + link->fingerprint()};

    m_log.LogActivity("SFTP Connected. Authenticating..." + account.user);
    m_log.LogActivity(account.keyFile.empty() ? "Sending SFTP Pass =*******"
                                              : "Sending SFTP key of " + account.keyFile.string());
    const auto loggedIn = await(link, [user = account.user, password = account.password](sftp::SshLink& l, auto&) {
        return l.login(user, password);
    });
    if (auto failure = failedToOpen(loggedIn, host))
        return {SftpOpenStatus::Failed, {}, std::move(*failure)};
    m_log.LogActivity("SFTP Login Successful.");

    if (auto failure = failedToOpen(await(link, [](sftp::SshLink& l, auto&) { return l.startSftp(); }), host))
        return {SftpOpenStatus::Failed, {}, std::move(*failure)};
    m_log.LogActivity(link->offersPosixRename()
                          ? "SFTP ready on " + host + ": each page replaces the old one in one step"
                          : "SFTP ready on " + host +
                                ": the server renames onto no existing file, so each old page is removed just "
                                "before the new one takes its name");
    return {SftpOpenStatus::Opened, {}};
}

std::optional<std::string> SftpSession::failedToOpen(const std::optional<sftp::Step>& step, const std::string& host)
{
    if (step && step->ok)
        return std::nullopt;
    if (m_waits.Quitting)
        return std::string();
    std::string failure = step ? step->failure : "SFTP server " + host + " did not answer within the server time-out";
    m_log.LogActivity(failure);
    m_log.LogActivity("Failed to open SFTP: " + host);
    return failure;
}

bool SftpSession::upload(const std::filesystem::path& localFile, const std::string& remoteFolder,
                         const std::string& remoteName, const std::string& temporaryName)
{
    if (m_busy)
        return false;
    const BusyScope busy(m_busy);
    if (!m_link) {
        m_log.LogActivity("UpdateRemoteHtml REQUIRES that the SFTP connection be open!");
        return false;
    }
    const std::string where = remoteFolder + " " + remoteName;
    auto bytes = std::make_shared<std::string>();
    try {
        *bytes = GetFileText(localFile);
    } catch (const Failure& failure) {
        m_log.LogActivity("Failed when uploading: " + where + " (" + failure.description() + ")");
        return false;
    }
    if (bytes->empty()) {
        m_log.LogActivity(localFile.string() + " has ZERO length!");
        return false;
    }
    if (remoteName.empty()) {
        m_log.LogActivity("Failed when uploading: " + where + " (no remote file name)");
        return false;
    }

    const sftp::RemoteTarget target = sftp::remoteTarget(remoteFolder, remoteName, temporaryName);
    const auto step = await(m_link, [target, bytes](sftp::SshLink& link, std::atomic<std::uint64_t>& progress) {
        return sftp::uploadPage(link, target, *bytes, link.offersPosixRename(),
                                [&progress](std::size_t taken) { progress += taken; });
    });
    if (!step) {
        if (!m_waits.Quitting) {
            m_log.LogActivity("Timed out when uploading: " + where);
            m_log.LogActivity("Owing to Errors, SFTP Connection being reset");
        }
        drop();
        return false;
    }
    if (!step->ok) {
        m_log.LogActivity("Failed when uploading: " + where + " (" + step->failure + ")");
        if (step->lost) {
            m_log.LogActivity("Owing to Errors, SFTP Connection being reset");
            drop();
        }
        return false;
    }
    m_log.LogActivity("Uploaded " + remoteName + " to " + m_account.host + " " + remoteFolder);
    return true;
}

void SftpSession::close()
{
    // Called from inside one of the session's own waits: the call in flight
    // fails at once and drops the session itself.
    if (m_busy) {
        if (m_active)
            m_active->cut();
        return;
    }
    drop();
}

std::optional<sftp::Step> SftpSession::await(const std::shared_ptr<sftp::SshLink>& link, Work work)
{
    auto pending = std::make_shared<Pending>();
    m_worker.post([link, pending, work = std::move(work)] {
        pending->step = work(*link, pending->progress);
        pending->done.store(true, std::memory_order_release);
    });
    m_active = link;
    TimeLimit limit = m_timeOut.fromNow();
    std::uint64_t seen = 0;
    const bool done = m_waits.until(
        [&] {
            if (pending->done.load(std::memory_order_acquire))
                return true;
            // Bytes the server took restart the limit: a large page on a slow
            // line is not a stalled one.
            if (const std::uint64_t now = pending->progress.load(); now != seen) {
                seen = now;
                limit.restart();
            }
            return false;
        },
        kPassMs, limit);
    m_active.reset();
    if (done)
        return pending->step;
    link->cut();
    return std::nullopt;
}

void SftpSession::drop()
{
    m_account = {};
    if (m_link)
        release(std::exchange(m_link, nullptr));
}

void SftpSession::release(std::shared_ptr<sftp::SshLink> link)
{
    m_worker.post([link = std::move(link)]() mutable { link.reset(); });
}

int SftpSession::timeOutMs() const
{
    return std::max(1, m_timeOut.seconds()) * 1000;
}

} // namespace tv
