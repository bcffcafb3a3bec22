#include "ftp/ftp_upload.h"

#include "shell/failure.h"
#include "shell/files.h"
#include "shell/remote_page.h"
#include "shell/text.h"

#include <exception>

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
    m_spoilt = false;
    m_failure.clear();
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
    if (outcome == Outcome::Stored)
        outcome = rename(temporary, name);
    if (outcome != Outcome::Refused)
        return outcome;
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
    if (!m_ftp.SendFtpCommandAndWait(control, "STOR " + name, conn))
        return refusedOrFailed();
    if (!text::startsWithIgnoreCase(conn.LastReply, "125") && !text::startsWithIgnoreCase(conn.LastReply, "150"))
        return Outcome::Failed;
    if (!dataProtected() || !sendData(text + "\r\n") || !awaitTransferReply())
        return Outcome::Failed;
    return Outcome::Stored;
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
    m_waits.until([&] { return data.isEncrypted() || !m_dataTlsFailure.empty() || !conn.ErrorText.empty(); },
                  kSendPassMs, m_ftp.timeLimit());
    if (data.isEncrypted())
        return true;
    // A refusal on the control connection (a 522, say) tells why by itself.
    if (conn.ErrorText.empty() && !m_waits.Quitting) {
        m_failure = m_dataTlsFailure.empty() ? "TLS on the data connection did not complete within the server time-out"
                                             : "TLS on the data connection failed: " + m_dataTlsFailure;
        m_spoilt = true;
    }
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
        m_spoilt = true;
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
        m_spoilt = true;
        return false;
    }
    if (!conn.ErrorText.empty() || m_waits.Quitting)
        return false;
    m_log.LogActivity("Sending Data Timed out.");
    m_failure = "no data moved within the server time-out";
    m_spoilt = true;
    return false;
}

// RFC 959 4.2: closing the data connection tells the server the file is
// whole; only its 226 on the control connection says the file was stored.
bool FtpUpload::awaitTransferReply()
{
    FtpConnection& conn = m_ftp.ControlConn;
    platform::TcpSocket& data = m_ftp.dataSocket();
    conn.LastReply.clear();
    m_waits.until(
        [&] {
            data.close();
            return !conn.LastReply.empty() || !conn.ErrorText.empty();
        },
        kFinalReplyPassMs, m_ftp.timeLimit());
    if (text::startsWithIgnoreCase(conn.LastReply, "226"))
        return true;
    if (conn.ErrorText.empty() && !m_waits.Quitting) {
        m_failure = conn.LastReply.empty() ? "the server did not confirm the file" : conn.LastReply;
        m_spoilt = true;
    }
    return false;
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
    if (conn.ErrorText.empty() && !m_spoilt)
        return;
    const std::string where = conn.RemoteDir + " " + RemoteFileName;
    if (text::equalsIgnoreCase(conn.ErrorText, "Timed Out")) {
        m_log.LogActivity("Timed out when uploading: " + where);
    } else {
        const std::string& reason =
            !conn.ErrorText.empty() ? conn.ErrorText : !m_failure.empty() ? m_failure : m_ftp.DataConn.ErrorText;
        m_log.LogActivity("Failed when uploading: " + where + " (" + reason + ")");
    }
    m_log.LogActivity("Owing to Errors, FTP Connection being reset");
    m_ftp.CloseFtpConnection();
}

} // namespace tv
