#pragma once

#include "shell/window_signals.h"
#include "shell/time_limit.h"
#include "shell/window_controls.h"
#include "shell/activity_log.h"
#include "shell/window_waits.h"
#include "platform/dialogs.h"
#include "ftp/ftp_client.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace tv {

// Stores one local file on the web server over the open control connection:
// into the remote folder, through a passive data connection, under a
// temporary name that is renamed over the page once the server confirmed
// the file (226), so visitors never see half a page; a temporary file left
// by an upload that failed is removed where the server still answers.
// Handles the data socket's events.
class FtpUpload final {
public:
    FtpUpload(WindowControls& ui, ActivityLog& log, WindowWaits& waits, platform::Dialogs& dialogs, FtpClient& ftp,
              WindowSignals& signals);

    // `remoteFile` empty: the local file's own name, except for "local.htm",
    // which goes under the name of the web tab's remote path.
    bool UpdateRemoteHtml(const std::filesystem::path& localFile, const std::string& remoteFile);

    // Whether any upload failed since the program started (the outcome of --once).
    bool anyFailed() const { return m_anyFailed; }

    // The remote name of the file being uploaded.
    std::string RemoteFileName;

private:
    enum class Outcome { Stored, Failed, Refused, NoDataSocket };

    void installDataSocketEvents();
    // The folder, then the file under a temporary name renamed over the page,
    // or straight under its name where the server takes no rename.
    Outcome upload(const std::filesystem::path& localFile);
    bool enterRemoteFolder();
    // One passive data connection, STOR and the server's 226.
    Outcome transfer(const std::filesystem::path& localFile, const std::string& name);
    // DELE of the temporary file the server may hold, while its replies are
    // in step with the commands; told either way.
    void removeLeftOver();
    Outcome rename(const std::string& from, const std::string& to);
    // After a command failed: Refused when the server refused it for good
    // (5xx, RFC 959 4.2) on a live connection, Failed otherwise.
    Outcome refusedOrFailed();
    bool dataProtected();
    bool sendData(const std::string& bytes);
    bool awaitTransferReply();
    // Keeps the first reason the upload failed, or the refusal that came before it.
    void fail(const std::string& why);
    std::string dataConnectionFailure() const;
    std::string serverKey() const;
    void reportFailure();

    WindowControls& m_ui;
    ActivityLog& m_log;
    WindowWaits& m_waits;
    platform::Dialogs& m_dialogs;
    FtpClient& m_ftp;
    WindowSignals& m_signals;
    bool m_inUpdateRemoteHtml = false;
    bool m_anyFailed = false;
    // Why the upload failed: its first cause, a refusal on the control
    // connection included; once set, the connection is not to be trusted
    // after this upload.
    std::string m_failure;
    // The server's reply to the transfer never came: coming late, it would
    // seem to answer the next command.
    bool m_outOfStep = false;
    // FtpClient::FinalReplies before the STOR: any reply beyond it ends the transfer.
    std::uint64_t m_repliesBeforeStor = 0;
    // The server may hold a file of the name the latest STOR gave: it took
    // the STOR, or refused it only for want of a data connection (vsftpd
    // makes the file first).
    bool m_serverMayHoldFile = false;
    // The temporary file of this upload the server may still hold.
    std::string m_leftOver;
    // Why the data connection's TLS handshake failed; empty while it did not.
    std::string m_dataTlsFailure;
    // Runs while data is being sent: every byte that moves restarts it.
    std::optional<TimeLimit> m_sendLimit;
    // Servers ("host:port user") that refused the temporary name or the
    // rename: they get the page straight under its name for the rest of the
    // program's run, and the log tells it once.
    std::set<std::string> m_storeDirectly;
};

} // namespace tv
