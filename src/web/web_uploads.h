#pragma once

#include "ftp/ftp_session.h"
#include "ftp/ftp_upload.h"
#include "platform/dialogs.h"
#include "sftp/sftp_session.h"
#include "shell/activity_log.h"
#include "shell/settings.h"
#include "web/web_account.h"
#include "web/web_protocol.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tv {

// The station's web server, reached by the protocol the web tab chooses:
// plain FTP or FTP over TLS through the FTP session, or SFTP. The account
// is read here for every protocol; every upload goes into the folder of
// "RemotePath" under a temporary name renamed over the page. The session is
// kept between runs when "FTPKeepAlive" is ticked. Binds the boxes to their
// settings.
class WebUploads final {
public:
    WebUploads(const WebServerBoxes& boxes, Settings& settings, ActivityLog& log, platform::Dialogs& dialogs,
               FtpSession& ftp, FtpUpload& upload, SftpSession& sftp);

    // Opens the session (FTP: anew; SFTP: a kept one that still answers is
    // used); false, told, when nothing can be sent.
    bool open();
    // The session kept from an earlier run when it can serve (FTP: its
    // control connection is up; SFTP: it still answers), else one opened
    // anew; false, told, when nothing can be sent.
    bool keptOrOpened();
    void close();
    // Stores the local file as `remoteFile` (empty: the page's own name, or
    // the remote path's for "local.htm"); true once the server took it.
    bool upload(const std::filesystem::path& localFile, const std::string& remoteFile);
    // Whether any upload failed since the program started (the outcome of
    // --once); a session that could not be opened fails the uploads it was for.
    bool anyFailed() const { return m_upload.anyFailed() || m_ftpOpenFailed || m_sftpFailed; }
    // The protocol the pages go by, as the log names it: "FTP" also for FTPS,
    // whose login is FTP's, and for a choice it does not know.
    std::string protocolName() const;
    // Why the last open failed, where the session knows it more exactly than
    // the lines it logged on the way (SFTP); empty otherwise.
    const std::string& whyNotOpen() const { return m_whyNotOpen; }

private:
    std::optional<WebProtocol> protocol();
    bool openFtp(const WebAccount& account, FtpSecurity security);
    bool openSftp(const WebAccount& account);
    // The web server's host key is not known yet: the operator is asked to
    // accept the one it offers; true when accepted (and stored).
    bool acceptHostKey(const std::string& host, const std::string& offered);

    WebServerBoxes m_boxes;
    Settings& m_settings;
    ActivityLog& m_log;
    platform::Dialogs& m_dialogs;
    FtpSession& m_ftp;
    FtpUpload& m_upload;
    SftpSession& m_sftp;
    bool m_ftpOpenFailed = false;
    bool m_sftpFailed = false;
    std::string m_whyNotOpen;
};

} // namespace tv
