#include "web/web_uploads.h"

#include "net/server_address.h"
#include "shell/failure.h"
#include "shell/paths.h"
#include "shell/remote_page.h"

#include <utility>

namespace tv {

WebUploads::WebUploads(WindowControls& ui, Settings& settings, ActivityLog& log, platform::Dialogs& dialogs,
                       FtpClient& ftp, FtpUpload& upload, SftpSession& sftp)
    : m_ui(ui)
    , m_settings(settings)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_ftp(ftp)
    , m_upload(upload)
    , m_sftp(sftp)
{
    ui.cboWebProtocol.setChoices({{"FTP", "ftp"}, {"FTPS (FTP over TLS)", "ftps"}, {"SFTP (over SSH)", "sftp"}});
    ui.cboWebProtocol.setValue("ftp");
    ui.cboWebProtocol.onChange = [this] {
        m_settings.SaveSetting("WebProtocol", m_ui.cboWebProtocol.value());
        // A session kept for the old protocol is of no use to the new one.
        if (m_ftp.controlSocket().state() == platform::SocketConnected)
            m_ftp.CloseFtpConnection();
        m_sftp.close();
    };
}

std::optional<WebProtocol> WebUploads::protocol()
{
    const std::string& value = m_ui.cboWebProtocol.value();
    const std::optional<WebProtocol> named = webProtocolNamed(value);
    // A misspelt choice must not fall back to plain FTP and send the password in the clear.
    if (!named)
        m_log.LogActivity("Unknown web protocol \"" + value + "\" (ftp, ftps or sftp): nothing sent.");
    return named;
}

bool WebUploads::open()
{
    m_whyNotOpen.clear();
    const std::optional<WebProtocol> chosen = protocol();
    if (!chosen)
        return false;
    if (*chosen == WebProtocol::Sftp)
        return openSftp();
    const bool opened = m_ftp.OpenFTPConnection();
    m_ftpOpenFailed = m_ftpOpenFailed || !opened;
    return opened;
}

bool WebUploads::keptOrOpened()
{
    // SFTP's open keeps a session that still answers by itself.
    const bool ftpKept = webProtocolNamed(m_ui.cboWebProtocol.value()) != WebProtocol::Sftp &&
                         m_ftp.controlSocket().state() == platform::SocketConnected;
    return ftpKept || open();
}

std::string WebUploads::protocolName() const
{
    return webProtocolNamed(m_ui.cboWebProtocol.value()) == WebProtocol::Sftp ? "SFTP" : "FTP";
}

void WebUploads::close()
{
    if (webProtocolNamed(m_ui.cboWebProtocol.value()) == WebProtocol::Sftp)
        m_sftp.close();
    else
        m_ftp.CloseFtpConnection();
}

bool WebUploads::upload(const std::filesystem::path& localFile, const std::string& remoteFile)
{
    const std::optional<WebProtocol> chosen = protocol();
    if (!chosen)
        return false;
    if (*chosen != WebProtocol::Sftp) {
        // Every page goes into the web page's folder, whatever folder an earlier upload left.
        m_ftp.ControlConn.RemoteDir = paths::ExtractPath(remotePath(), false, true);
        return m_upload.UpdateRemoteHtml(localFile, remoteFile);
    }
    const bool stored = m_sftp.upload(localFile, paths::ExtractPath(remotePath(), false, true),
                                      remotePageName(localFile, remoteFile, remotePath()));
    m_sftpFailed = m_sftpFailed || !stored;
    return stored;
}

std::string WebUploads::remotePath() const
{
    return m_settings.GetSetting("RemotePath", m_ui.txtRemotePath.text());
}

bool WebUploads::openSftp()
{
    SftpAccount account;
    const std::string address = m_settings.GetSetting("WebFTP", "");
    try {
        HostAndPort server = parseHostAndPort(address, kSftpPort);
        account.host = std::move(server.host);
        account.port = server.port;
    } catch (const Failure& failure) {
        m_log.LogActivity("Unable to open SFTP Connection to " + address + ": " + failure.description());
        m_whyNotOpen = failure.description();
        return false;
    }
    account.user = m_settings.GetSetting("WebUserName", m_ui.txtWebUsername.text());
    account.password = m_settings.GetSetting("WebPassword", m_ui.txtWebPassword.text());
    account.keyFile = m_settings.GetSetting("WebKeyFile", "");
    account.passphrase = m_settings.GetSetting("WebKeyPassphrase", "");
    account.hostKey = m_settings.GetSetting("WebHostKey", "");

    SftpOpening opening = m_sftp.open(account);
    if (opening.status == SftpOpenStatus::HostKeyUnknown && acceptHostKey(account.host, opening.offeredHostKey)) {
        account.hostKey = opening.offeredHostKey;
        opening = m_sftp.open(account);
    }
    const bool opened = opening.status == SftpOpenStatus::Opened || opening.status == SftpOpenStatus::Kept;
    m_sftpFailed = m_sftpFailed || !opened;
    if (!opened)
        m_whyNotOpen = opening.failure;
    return opened;
}

bool WebUploads::acceptHostKey(const std::string& host, const std::string& offered)
{
    const platform::Answer answer = m_dialogs.message(
        {"The web server " + host + " identifies itself with the host key\r\n" + offered +
             "\r\n\r\nAccept this key and send the pages there? Compare it with the key your web host publishes.",
         "Trackvane: new SFTP host key", platform::Buttons::YesNo, platform::Icon::Question});
    if (answer != platform::Answer::Yes)
        return false;
    m_settings.SaveSetting("WebHostKey", offered);
    m_log.LogActivity("SFTP host key of " + host + " accepted: " + offered);
    return true;
}

} // namespace tv
