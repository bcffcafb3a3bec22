#include "web/web_uploads.h"

#include "net/server_address.h"
#include "shell/failure.h"
#include "shell/paths.h"
#include "shell/setting_bindings.h"
#include "web/remote_page.h"

#include <utility>

namespace tv {

WebUploads::WebUploads(const WebServerBoxes& boxes, Settings& settings, ActivityLog& log, platform::Dialogs& dialogs,
                       FtpSession& ftp, FtpUpload& upload, SftpSession& sftp)
    : m_boxes(boxes)
    , m_settings(settings)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_ftp(ftp)
    , m_upload(upload)
    , m_sftp(sftp)
{
    bindings::bindText(settings, boxes.remotePath, "RemotePath");
    bindings::bindText(settings, boxes.user, "WebUserName");
    bindings::bindText(settings, boxes.password, "WebPassword");
    bindings::bindText(settings, boxes.server, "WebFTP");
    bindings::bindTick(settings, boxes.keepAlive, "FTPKeepAlive");
    boxes.protocol.setChoices({{"FTP", "ftp"}, {"FTPS (FTP over TLS)", "ftps"}, {"SFTP (over SSH)", "sftp"}});
    boxes.protocol.setValue("ftp");
    boxes.protocol.onChange = [this] {
        m_settings.SaveSetting("WebProtocol", m_boxes.protocol.value());
        // A session kept for the old protocol is of no use to the new one.
        if (m_ftp.isConnected())
            m_ftp.close();
        m_sftp.close();
    };
}

std::optional<WebProtocol> WebUploads::protocol()
{
    const std::string& value = m_boxes.protocol.value();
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
    const WebAccount account = readWebAccount(m_settings, m_boxes);
    switch (*chosen) {
    case WebProtocol::Ftp:
        return openFtp(account, FtpSecurity::Plain);
    case WebProtocol::Ftps:
        return openFtp(account, FtpSecurity::ExplicitTls);
    case WebProtocol::Sftp:
        break;
    }
    return openSftp(account);
}

bool WebUploads::keptOrOpened()
{
    // SFTP's open keeps a session that still answers by itself.
    const bool ftpKept = webProtocolNamed(m_boxes.protocol.value()) != WebProtocol::Sftp && m_ftp.isConnected();
    return ftpKept || open();
}

std::string WebUploads::protocolName() const
{
    return webProtocolNamed(m_boxes.protocol.value()) == WebProtocol::Sftp ? "SFTP" : "FTP";
}

void WebUploads::close()
{
    if (webProtocolNamed(m_boxes.protocol.value()) == WebProtocol::Sftp)
        m_sftp.close();
    else
        m_ftp.close();
}

bool WebUploads::upload(const std::filesystem::path& localFile, const std::string& remoteFile)
{
    const std::optional<WebProtocol> chosen = protocol();
    if (!chosen)
        return false;
    // Every page goes into the web page's folder, whatever folder an earlier upload left.
    const std::string remotePath = readRemotePath(m_settings, m_boxes);
    const std::string folder = paths::ExtractPath(remotePath, false, true);
    const std::string name = remotePageName(localFile, remoteFile, remotePath);
    if (*chosen != WebProtocol::Sftp)
        return m_upload.UpdateRemoteHtml(localFile, {folder, name, temporaryPageName(name)});
    const bool stored = m_sftp.upload(localFile, folder, name, temporaryPageName(name));
    m_sftpFailed = m_sftpFailed || !stored;
    return stored;
}

bool WebUploads::openFtp(const WebAccount& account, FtpSecurity security)
{
    const bool opened = m_ftp.open({account.address, account.user, account.password, security, account.extraCaFile});
    m_ftpOpenFailed = m_ftpOpenFailed || !opened;
    return opened;
}

bool WebUploads::openSftp(const WebAccount& account)
{
    SftpAccount sftp;
    try {
        HostAndPort server = parseHostAndPort(account.address, kSftpPort);
        sftp.host = std::move(server.host);
        sftp.port = server.port;
    } catch (const Failure& failure) {
        m_log.LogActivity("Unable to open SFTP Connection to " + account.address + ": " + failure.description());
        m_whyNotOpen = failure.description();
        return false;
    }
    sftp.user = account.user;
    sftp.password = account.password;
    sftp.keyFile = account.keyFile;
    sftp.passphrase = account.passphrase;
    sftp.hostKey = account.hostKey;

    SftpOpening opening = m_sftp.open(sftp);
    if (opening.status == SftpOpenStatus::HostKeyUnknown && acceptHostKey(sftp.host, opening.offeredHostKey)) {
        sftp.hostKey = opening.offeredHostKey;
        opening = m_sftp.open(sftp);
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
