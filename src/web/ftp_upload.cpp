#include "web/ftp_upload.h"

#include "shell/failure.h"
#include "shell/files.h"
#include "shell/paths.h"
#include "shell/text.h"

#include <exception>

namespace tv {
namespace {

constexpr const char* kSendComplete = "Send Complete";
constexpr int kSendPassMs = 10;
constexpr int kFinalReplyPassMs = 5;

} // namespace

FtpUpload::FtpUpload(WindowContext& window, FtpClient& ftp, WindowSignals& signals)
    : m_window(window), m_ftp(ftp), m_signals(signals)
{
    installDataSocketEvents();
}

void FtpUpload::installDataSocketEvents()
{
    platform::TcpSocket::Events events;
    events.connected = [this] { m_window.LogActivity("FTP Data connection made"); };
    events.dataArrival = [this](std::size_t) { m_ftp.dataSocket().read(); };
    events.error = [this](int, const std::string& description) { m_ftp.DataConn.ErrorText = description; };
    events.sendProgress = [this](std::size_t sent, std::size_t remaining) {
        m_window.LogActivity("Uploaded " + std::to_string(sent) + " bytes, with " + std::to_string(remaining) +
                             " bytes left, to: " + m_ftp.ControlConn.Host);
    };
    events.sendComplete = [this] {
        m_ftp.DataConn.LastReply = kSendComplete;
        m_window.LogActivity("Data Sent Successfully to: " + m_ftp.ControlConn.Host);
    };
    m_ftp.dataSocket().setEvents(std::move(events));
}

std::string FtpUpload::remoteNameFor(const std::filesystem::path& localFile, const std::string& remoteFile) const
{
    const std::string localName = localFile.filename().string();
    if (text::equalsIgnoreCase(localName, "local.htm"))
        return paths::GetJustFileName(m_window.ui.txtRemotePath.text(), true);
    return remoteFile.empty() ? localName : remoteFile;
}

bool FtpUpload::UpdateRemoteHtml(const std::filesystem::path& localFile, const std::string& remoteFile)
{
    if (m_inUpdateRemoteHtml)
        return false;
    m_signals.SetReady(false);
    m_inUpdateRemoteHtml = true;
    m_dataFailed = false;
    if (m_ftp.controlSocket().state() == platform::SocketClosed) {
        m_window.LogActivity("UpdateRemoteHtml REQUIRES that the FTP connection be open!");
        m_inUpdateRemoteHtml = false;
        return false;
    }

    bool result = false;
    try {
        RemoteFileName = remoteNameFor(localFile, remoteFile);
        if (m_ftp.controlSocket().state() != platform::SocketConnected) {
            m_window.LogActivity("**WHY IS FTP SOCKET NOT CONNECTED?**");
        } else {
            switch (openDataConnection()) {
            case DataConnection::Open:
                result = store(localFile);
                break;
            case DataConnection::Failed:
                break;
            case DataConnection::Missing:
                // The passive reply named no address a connection could be made to.
                m_window.LogActivity("**UNEXPECTED - NO DATA SCK!");
                m_inUpdateRemoteHtml = false;
                return false;
            }
        }
    } catch (const std::exception& error) {
        m_inUpdateRemoteHtml = false;
        if (!m_window.Quitting) {
            const auto* failure = dynamic_cast<const Failure*>(&error);
            const std::string title =
                failure ? std::to_string(failure->number()) + " " + failure->description() : error.what();
            m_window.platform.dialogs.message(
                {"Error in UpdateRemoteHtml", title, platform::Buttons::Ok, platform::Icon::Critical});
        }
        return false;
    }

    m_inUpdateRemoteHtml = false;
    m_signals.SetReady(true);
    resetAfterErrors();
    return result;
}

FtpUpload::DataConnection FtpUpload::openDataConnection()
{
    platform::TcpSocket& control = m_ftp.controlSocket();
    FtpConnection& conn = m_ftp.ControlConn;
    // A folder that cannot be entered ends the upload: nothing is stored in
    // another one.
    if (!text::equalsIgnoreCase(conn.RemoteDir, m_ftp.CurrentRemoteDir)) {
        if (!m_ftp.SendFtpCommandAndWait(control, "CWD " + conn.RemoteDir, conn))
            return DataConnection::Failed;
        m_ftp.CurrentRemoteDir = conn.RemoteDir;
    }
    if (!m_ftp.SendFtpCommandAndWait(control, "PASV", conn))
        return DataConnection::Failed;
    return m_ftp.dataSocket().state() == platform::SocketConnected ? DataConnection::Open : DataConnection::Missing;
}

bool FtpUpload::store(const std::filesystem::path& localFile)
{
    FtpConnection& conn = m_ftp.ControlConn;
    const std::string text = GetFileText(localFile);
    if (text.empty()) {
        m_window.LogActivity(localFile.string() + " has ZERO length!");
        return false;
    }
    conn.LastReply.clear();
    if (!m_ftp.SendFtpCommandAndWait(m_ftp.controlSocket(), "STOR " + RemoteFileName, conn))
        return false;
    if (!text::startsWithIgnoreCase(conn.LastReply, "125") && !text::startsWithIgnoreCase(conn.LastReply, "150"))
        return false;
    if (!sendData(text + "\r\n") || !awaitTransferReply())
        return false;
    m_window.LogActivity("Uploaded " + RemoteFileName + " to " + conn.Host + " " + conn.RemoteDir);
    return true;
}

bool FtpUpload::sendData(const std::string& bytes)
{
    platform::TcpSocket& data = m_ftp.dataSocket();
    FtpConnection& dataConn = m_ftp.DataConn;
    const TimeLimit limit = m_ftp.timeLimit();
    const auto dropped = [&] { return !dataConn.ErrorText.empty() || data.state() != platform::SocketConnected; };
    if (dropped()) {
        m_window.LogActivity("SOCKET ENCOUNTERED AN ERROR");
        m_dataFailed = true;
        return false;
    }
    data.send(bytes);
    const auto complete = [&] { return text::equalsIgnoreCase(dataConn.LastReply, kSendComplete); };
    m_window.waitUntil([&] { return complete() || dropped(); }, kSendPassMs, limit);
    if (complete())
        return true;
    if (dropped()) {
        m_window.LogActivity("SOCKET ENCOUNTERED AN ERROR " + dataConn.ErrorText);
        m_dataFailed = true;
        return false;
    }
    m_window.LogActivity("Sending Data Timed out.");
    return false;
}

// Closing the data connection tells the server the file is whole; its reply
// on the control connection says whether it was stored.
bool FtpUpload::awaitTransferReply()
{
    FtpConnection& conn = m_ftp.ControlConn;
    platform::TcpSocket& data = m_ftp.dataSocket();
    conn.LastReply.clear();
    m_window.waitUntil(
        [&] {
            data.close();
            return !conn.LastReply.empty();
        },
        kFinalReplyPassMs, m_ftp.timeLimit());
    return text::startsWithIgnoreCase(conn.LastReply, "226");
}

// Any error recorded on the connection leaves it in a state the next upload
// cannot trust: it is closed, and the next run logs in afresh.
void FtpUpload::resetAfterErrors()
{
    const FtpConnection& conn = m_ftp.ControlConn;
    if (conn.ErrorText.empty() && !m_dataFailed)
        return;
    const std::string where = conn.RemoteDir + " " + RemoteFileName;
    if (text::equalsIgnoreCase(conn.ErrorText, "Timed Out"))
        m_window.LogActivity("Timed out when uploading: " + where);
    else
        m_window.LogActivity("Failed when uploading: " + where + " (" +
                             (conn.ErrorText.empty() ? m_ftp.DataConn.ErrorText : conn.ErrorText) + ")");
    m_window.LogActivity("Owing to Errors, FTP Connection being reset");
    m_ftp.CloseFtpConnection();
}

} // namespace tv
