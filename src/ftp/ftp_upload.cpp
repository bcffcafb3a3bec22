#include "ftp/ftp_upload.h"

#include "shell/failure.h"
#include "shell/files.h"
#include "shell/remote_page.h"
#include "shell/text.h"

#include <exception>
#include <utility>

namespace tv {
namespace {

constexpr const char* kSendComplete = "Send Complete";
constexpr int kSendPassMs = 10;
constexpr int kFinalReplyPassMs = 5;

} // namespace

FtpUpload::FtpUpload(WindowControls& ui, ActivityLog& log, WindowWaits& waits, platform::Dialogs& dialogs,
                     FtpClient& ftp, WindowSignals& signals)
    : m_ui(ui)
    , m_log(log)
    , m_waits(waits)
    , m_dialogs(dialogs)
    , m_ftp(ftp)
    , m_signals(signals)
{
    installDataSocketEvents();
}

void FtpUpload::installDataSocketEvents()
{
    platform::TcpSocket::Events events;
    events.connected = [this] { m_log.LogActivity("FTP Data connection made"); };
    events.dataArrival = [this](std::size_t) { m_ftp.dataSocket().read(); };
    events.error = [this](int, const std::string& description) { m_ftp.DataConn.ErrorText = description; };
    events.tlsFailed = [this](const std::string& description) {
        m_ftp.DataConn.ErrorText = description;
        m_dataTlsFailure = description;
    };
    events.sendProgress = [this](std::size_t sent, std::size_t remaining) {
        if (m_sendLimit)
            m_sendLimit->restart();
        m_log.LogActivity("Uploaded " + std::to_string(sent) + " bytes, with " + std::to_string(remaining) +
                          " bytes left, to: " + m_ftp.ControlConn.Host);
    };
    events.sendComplete = [this] {
        m_ftp.DataConn.LastReply = kSendComplete;
        m_log.LogActivity("Data Sent Successfully to: " + m_ftp.ControlConn.Host);
    };
    m_ftp.dataSocket().setEvents(std::move(events));
}

bool FtpUpload::UpdateRemoteHtml(const std::filesystem::path& localFile, const std::string& remoteFile)
{
    if (m_inUpdateRemoteHtml)
        return false;
    m_signals.SetReady(false);
    m_inUpdateRemoteHtml = true;
    m_failure.clear();
    m_outOfStep = false;
    m_leftOver.clear();
    if (m_ftp.controlSocket().state() == platform::SocketClosed) {
        m_log.LogActivity("UpdateRemoteHtml REQUIRES that the FTP connection be open!");
        m_inUpdateRemoteHtml = false;
        m_anyFailed = true;
        return false;
    }

    bool result = false;
    try {
        RemoteFileName = remotePageName(localFile, remoteFile, m_ui.txtRemotePath.text());
        if (m_ftp.controlSocket().state() != platform::SocketConnected) {
            m_log.LogActivity("**WHY IS FTP SOCKET NOT CONNECTED?**");
        } else {
            switch (upload(localFile)) {
            case Outcome::Stored:
                result = true;
                m_log.LogActivity("Uploaded " + RemoteFileName + " to " + m_ftp.ControlConn.Host + " " +
                                  m_ftp.ControlConn.RemoteDir);
                break;
            case Outcome::Failed:
            case Outcome::Refused:
                break;
            case Outcome::NoDataSocket:
                // The passive reply named no address a connection could be made to.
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
        reportFailure();
    }
    return result;
}

FtpUpload::Outcome FtpUpload::upload(const std::filesystem::path& localFile)
{
    if (!enterRemoteFolder())
        return Outcome::Failed;
    const std::string& name = RemoteFileName;
    // An empty name is the server's to refuse, as it stands.
    if (name.empty() || m_storeDirectly.count(serverKey()) != 0)
        return transfer(localFile, name);

    const std::string temporary = temporaryPageName(name);
    Outcome outcome = transfer(localFile, temporary);
    if (m_serverMayHoldFile)
        m_leftOver = temporary;
    if (outcome == Outcome::Stored)
        outcome = rename(temporary, name);
    if (outcome == Outcome::Stored)
        m_leftOver.clear();
    if (outcome != Outcome::Refused)
        return outcome;
    removeLeftOver();
    m_storeDirectly.insert(serverKey());
    m_log.LogActivity("FTP server " + m_ftp.ControlConn.Host +
                      " takes no page under a temporary name and a rename: pages are stored straight under "
                      "their names from now on");
    m_ftp.ControlConn.ErrorText.clear();
    return transfer(localFile, name);
}

// A folder that cannot be entered ends the upload: nothing is stored in
// another one.
bool FtpUpload::enterRemoteFolder()
{
    FtpConnection& conn = m_ftp.ControlConn;
    if (text::equalsIgnoreCase(conn.RemoteDir, m_ftp.CurrentRemoteDir))
        return true;
    if (!m_ftp.SendFtpCommandAndWait(m_ftp.controlSocket(), "CWD " + conn.RemoteDir, conn))
        return false;
    m_ftp.CurrentRemoteDir = conn.RemoteDir;
    return true;
}

FtpUpload::Outcome FtpUpload::transfer(const std::filesystem::path& localFile, const std::string& name)
{
    platform::TcpSocket& control = m_ftp.controlSocket();
    FtpConnection& conn = m_ftp.ControlConn;
    m_serverMayHoldFile = false;
    if (!m_ftp.SendFtpCommandAndWait(control, "PASV", conn))
        return Outcome::Failed;
    if (m_ftp.dataSocket().state() != platform::SocketConnected)
        return Outcome::NoDataSocket;
    const std::string text = GetFileText(localFile);
    if (text.empty()) {
        m_log.LogActivity(localFile.string() + " has ZERO length!");
        return Outcome::Failed;
    }
    conn.LastReply.clear();
    m_repliesBeforeStor = m_ftp.FinalReplies;
    if (!m_ftp.SendFtpCommandAndWait(control, "STOR " + name, conn)) {
        m_serverMayHoldFile = m_ftp.LastReplyCode == 425 || m_ftp.LastReplyCode == 426;
        return refusedOrFailed();
    }
    if (!text::startsWithIgnoreCase(conn.LastReply, "125") && !text::startsWithIgnoreCase(conn.LastReply, "150"))
        return Outcome::Failed;
    m_serverMayHoldFile = true;
    const bool sent = dataProtected() && sendData(text + "\r\n");
    // Awaited even when the page did not go: it keeps the connection in step.
    const bool confirmed = awaitTransferReply();
    return sent && confirmed ? Outcome::Stored : Outcome::Failed;
}

// Under TLS the page goes only over a data connection whose handshake is
// done: never in the clear, and never to a server whose certificate failed.
bool FtpUpload::dataProtected()
{
    if (m_ftp.security() == FtpSecurity::Plain)
        return true;
    m_dataTlsFailure.clear();
    m_ftp.startDataTls();
    platform::TcpSocket& data = m_ftp.dataSocket();
    const FtpConnection& conn = m_ftp.ControlConn;
    const FtpConnection& dataConn = m_ftp.DataConn;
    m_waits.until(
        [&] {
            return data.isEncrypted() || !m_dataTlsFailure.empty() || !dataConn.ErrorText.empty() ||
                   !conn.ErrorText.empty();
        },
        kSendPassMs, m_ftp.timeLimit());
    if (data.isEncrypted())
        return true;
    if (!m_dataTlsFailure.empty())
        fail("the data connection's TLS handshake failed: " + m_dataTlsFailure);
    else if (!dataConn.ErrorText.empty())
        fail(dataConnectionFailure());
    else
        fail("the data connection's TLS handshake did not complete within the server time-out");
    return false;
}

// RFC 959 4.1.3: RNFR names the file, RNTO the name it takes; a file of that
// name is replaced.
FtpUpload::Outcome FtpUpload::rename(const std::string& from, const std::string& to)
{
    platform::TcpSocket& control = m_ftp.controlSocket();
    FtpConnection& conn = m_ftp.ControlConn;
    if (!m_ftp.SendFtpCommandAndWait(control, "RNFR " + from, conn) ||
        !m_ftp.SendFtpCommandAndWait(control, "RNTO " + to, conn))
        return refusedOrFailed();
    return Outcome::Stored;
}

// Only a permanent refusal on a live connection says the server does not do
// it; a transient one (4xx: a full disk, a busy file) must not send the page
// straight over the old one.
FtpUpload::Outcome FtpUpload::refusedOrFailed()
{
    const FtpConnection& conn = m_ftp.ControlConn;
    const bool permanent = m_ftp.LastReplyCode >= 500 && m_ftp.LastReplyCode <= 599;
    const bool refused = permanent && !conn.ErrorText.empty() && conn.ErrorText == conn.LastReply;
    return refused && m_ftp.controlSocket().state() == platform::SocketConnected ? Outcome::Refused
                                                                                  : Outcome::Failed;
}

bool FtpUpload::sendData(const std::string& bytes)
{
    platform::TcpSocket& data = m_ftp.dataSocket();
    FtpConnection& dataConn = m_ftp.DataConn;
    const FtpConnection& conn = m_ftp.ControlConn;
    const auto dropped = [&] { return !dataConn.ErrorText.empty() || data.state() != platform::SocketConnected; };
    if (dropped()) {
        m_log.LogActivity("SOCKET ENCOUNTERED AN ERROR");
        fail(dataConnectionFailure());
        return false;
    }
    // The wait lasts as long as the bytes keep moving.
    m_sendLimit.emplace(m_ftp.timeLimit());
    data.send(bytes);
    const auto complete = [&] { return text::equalsIgnoreCase(dataConn.LastReply, kSendComplete); };
    m_waits.until([&] { return complete() || dropped() || !conn.ErrorText.empty(); }, kSendPassMs, *m_sendLimit);
    m_sendLimit.reset();
    if (complete())
        return true;
    if (dropped()) {
        m_log.LogActivity("SOCKET ENCOUNTERED AN ERROR " + dataConn.ErrorText);
        fail(dataConnectionFailure());
        return false;
    }
    if (!conn.ErrorText.empty() || m_waits.Quitting)
        return false;
    m_log.LogActivity("Sending Data Timed out.");
    fail("no data moved within the server time-out");
    return false;
}

// RFC 959 4.2: closing the data connection tells the server the file is
// whole; only its 226 on the control connection says the file was stored.
bool FtpUpload::awaitTransferReply()
{
    const FtpConnection& conn = m_ftp.ControlConn;
    platform::TcpSocket& data = m_ftp.dataSocket();
    const platform::TcpSocket& control = m_ftp.controlSocket();
    const auto replied = [&] { return m_ftp.FinalReplies > m_repliesBeforeStor; };
    m_waits.until(
        [&] {
            data.close();
            return replied() || control.state() != platform::SocketConnected;
        },
        kFinalReplyPassMs, m_ftp.timeLimit());
    if (!replied()) {
        m_outOfStep = true;
        fail("the server did not confirm the file");
        return false;
    }
    if (m_ftp.LastReplyCode == 226 && conn.ErrorText.empty())
        return true;
    fail(conn.LastReply);
    return false;
}

void FtpUpload::fail(const std::string& why)
{
    // A wait cut short by quitting tells nothing of the server.
    if (!m_failure.empty() || m_waits.Quitting)
        return;
    const std::string& refusal = m_ftp.ControlConn.ErrorText;
    m_failure = refusal.empty() ? why : refusal;
}

std::string FtpUpload::dataConnectionFailure() const
{
    const std::string& error = m_ftp.DataConn.ErrorText;
    return error.empty() ? "the server closed the data connection" : "the data connection failed: " + error;
}

// RFC 959 4.1.3: DELE removes the file. Only while every command had its
// reply: a late reply would be read as DELE's, or DELE's as the next one's.
void FtpUpload::removeLeftOver()
{
    if (m_leftOver.empty() || m_waits.Quitting)
        return;
    const std::string name = std::exchange(m_leftOver, std::string());
    FtpConnection& conn = m_ftp.ControlConn;
    platform::TcpSocket& control = m_ftp.controlSocket();
    const std::string file = "the temporary file " + name;
    const std::string where = conn.Host + " " + conn.RemoteDir;
    if (control.state() != platform::SocketConnected) {
        m_log.LogActivity("Left " + file + " on " + where + ": the connection is lost");
        return;
    }
    if (m_outOfStep || conn.ErrorText == FtpClient::kTimedOut) {
        m_log.LogActivity("Left " + file + " on " + where + ": the server stopped answering");
        return;
    }
    conn.ErrorText.clear();
    if (m_ftp.SendFtpCommandAndWait(control, "DELE " + name, conn))
        m_log.LogActivity("Removed " + file + " from " + where);
    else
        m_log.LogActivity("Could not remove " + file + " from " + where + ": " + conn.ErrorText);
}

std::string FtpUpload::serverKey() const
{
    const FtpConnection& conn = m_ftp.ControlConn;
    return conn.Host + ":" + std::to_string(conn.Port) + " " + conn.UserName;
}

// Any error recorded on the connection leaves it in a state the next upload
// cannot trust: it is told, the connection is closed, and the next run logs
// in afresh.
void FtpUpload::reportFailure()
{
    const FtpConnection& conn = m_ftp.ControlConn;
    if (conn.ErrorText.empty() && m_failure.empty())
        return;
    const std::string where = conn.RemoteDir + " " + RemoteFileName;
    const std::string& reason = m_failure.empty() ? conn.ErrorText : m_failure;
    if (reason == FtpClient::kTimedOut)
        m_log.LogActivity("Timed out when uploading: " + where);
    else
        m_log.LogActivity("Failed when uploading: " + where + " (" + reason + ")");
    removeLeftOver();
    m_log.LogActivity("Owing to Errors, FTP Connection being reset");
    m_ftp.CloseFtpConnection();
}

} // namespace tv
