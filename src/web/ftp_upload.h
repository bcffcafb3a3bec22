#pragma once

#include "net/window_signals.h"
#include "shell/window_context.h"
#include "web/ftp_client.h"

#include <filesystem>
#include <string>

namespace tv {

// Stores one local file on the web server over the open control connection:
// into the remote folder, through a passive data connection, confirmed by the
// server's 226. Handles the data socket's events.
class FtpUpload final {
public:
    FtpUpload(WindowContext& window, FtpClient& ftp, WindowSignals& signals);

    // `remoteFile` empty: the local file's own name, except for "local.htm",
    // which goes under the name of the web tab's remote path.
    bool UpdateRemoteHtml(const std::filesystem::path& localFile, const std::string& remoteFile);

    // The remote name of the file being uploaded.
    std::string RemoteFileName;

private:
    enum class DataConnection { Open, Failed, Missing };

    void installDataSocketEvents();
    std::string remoteNameFor(const std::filesystem::path& localFile, const std::string& remoteFile) const;
    // Into the remote folder, then the passive data connection.
    DataConnection openDataConnection();
    // The file through the open data connection; false at any failure, which it has logged.
    bool store(const std::filesystem::path& localFile);
    bool sendData(const std::string& bytes);
    bool awaitTransferReply();
    void resetAfterErrors();

    WindowContext& m_window;
    FtpClient& m_ftp;
    WindowSignals& m_signals;
    bool m_inUpdateRemoteHtml = false;
    // The data connection failed during this upload.
    bool m_dataFailed = false;
};

} // namespace tv
