#include "ftp/ftp_upload.h"

#include "shell/failure.h"

#include <exception>
#include <utility>

namespace tv {

FtpUpload::FtpUpload(ActivityLog& log, WindowWaits& waits, platform::Dialogs& dialogs, FtpSession& ftp,
                     WindowSignals& signals)
    : m_log(log)
    , m_waits(waits)
    , m_dialogs(dialogs)
    , m_ftp(ftp)
    , m_signals(signals)
{
}

bool FtpUpload::UpdateRemoteHtml(const std::filesystem::path& localFile, const FtpPagePlace& place)
{
    if (m_inUpdateRemoteHtml)
        return false;
    m_signals.SetReady(false);
    m_inUpdateRemoteHtml = true;
    m_failure.clear();
    m_leftOver.clear();
    if (m_ftp.isClosed()) {
        m_log.LogActivity("UpdateRemoteHtml REQUIRES that the FTP connection be open!");
        m_inUpdateRemoteHtml = false;
        m_anyFailed = true;
        return false;
    }

    bool result = false;
    try {
        if (!m_ftp.isConnected()) {
            m_log.LogActivity("**WHY IS FTP SOCKET NOT CONNECTED?**");
        } else {
            switch (upload(localFile, place)) {
            case FtpStore::Stored:
                result = true;
                m_log.LogActivity("Uploaded " + place.name + " to " + m_ftp.host() + " " + place.folder);
                break;
            case FtpStore::Failed:
            case FtpStore::Refused:
                break;
            case FtpStore::NoDataConnection:
                m_log.LogActivity("**UNEXPECTED - NO DATA SCK!");
                m_inUpdateRemoteHtml = false;
                m_anyFailed = true;
                return false;
            }
        }
    } catch (const std::exception& error) {
        m_inUpdateRemoteHtml = false;
        m_anyFailed = true;
        if (!m_waits.Quitting) {
            const auto* failure = dynamic_cast<const Failure*>(&error);
            const std::string title =
                failure ? std::to_string(failure->number()) + " " + failure->description() : error.what();
            m_dialogs.message({"Error in UpdateRemoteHtml", title, platform::Buttons::Ok, platform::Icon::Critical});
        }
        return false;
    }

    m_inUpdateRemoteHtml = false;
    m_signals.SetReady(true);
    if (!result) {
        m_anyFailed = true;
        reportFailure(place);
    }
    return result;
}

FtpStore FtpUpload::upload(const std::filesystem::path& localFile, const FtpPagePlace& place)
{
    if (!m_ftp.enterFolder(place.folder))
        return FtpStore::Failed;
    const std::string& name = place.name;
    // An empty name is the server's to refuse, as it stands.
    if (name.empty() || m_storeDirectly.count(m_ftp.serverKey()) != 0)
        return store(localFile, name);

    FtpStore outcome = store(localFile, place.temporary);
    if (m_ftp.serverMayHoldFile())
        m_leftOver = place.temporary;
    if (outcome == FtpStore::Stored)
        outcome = m_ftp.rename(place.temporary, name);
    if (outcome == FtpStore::Stored)
        m_leftOver.clear();
    if (outcome != FtpStore::Refused)
        return outcome;
    removeLeftOver(place.folder);
    m_storeDirectly.insert(m_ftp.serverKey());
    m_log.LogActivity("FTP server " + m_ftp.host() +
                      " takes no page under a temporary name and a rename: pages are stored straight under "
                      "their names from now on");
    m_ftp.forgiveFailure();
    return store(localFile, name);
}

FtpStore FtpUpload::store(const std::filesystem::path& localFile, const std::string& name)
{
    const FtpStore outcome = m_ftp.store(localFile, name);
    if (m_failure.empty())
        m_failure = m_ftp.storeFailure();
    return outcome;
}

// Only while every command had its reply: a late reply would be read as
// DELE's, or DELE's as the next one's.
void FtpUpload::removeLeftOver(const std::string& folder)
{
    if (m_leftOver.empty() || m_waits.Quitting)
        return;
    const std::string name = std::exchange(m_leftOver, std::string());
    const std::string file = "the temporary file " + name;
    const std::string where = m_ftp.host() + " " + folder;
    if (!m_ftp.isConnected()) {
        m_log.LogActivity("Left " + file + " on " + where + ": the connection is lost");
        return;
    }
    if (m_ftp.outOfStep()) {
        m_log.LogActivity("Left " + file + " on " + where + ": the server stopped answering");
        return;
    }
    m_ftp.forgiveFailure();
    if (m_ftp.remove(name))
        m_log.LogActivity("Removed " + file + " from " + where);
    else
        m_log.LogActivity("Could not remove " + file + " from " + where + ": " + m_ftp.failure());
}

// Any error recorded on the connection leaves it in a state the next upload
// cannot trust: it is told, the connection is closed, and the next run logs
// in afresh.
void FtpUpload::reportFailure(const FtpPagePlace& place)
{
    if (m_ftp.failure().empty() && m_failure.empty())
        return;
    const std::string where = place.folder + " " + place.name;
    const std::string reason = m_failure.empty() ? m_ftp.failure() : m_failure;
    if (reason == FtpSession::kTimedOut)
        m_log.LogActivity("Timed out when uploading: " + where);
    else
        m_log.LogActivity("Failed when uploading: " + where + " (" + reason + ")");
    removeLeftOver(place.folder);
    m_log.LogActivity("Owing to Errors, FTP Connection being reset");
    m_ftp.close();
}

} // namespace tv
