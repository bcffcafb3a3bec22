#pragma once

#include "ftp/ftp_session.h"
#include "platform/dialogs.h"
#include "shell/activity_log.h"
#include "shell/window_signals.h"
#include "shell/window_waits.h"

#include <filesystem>
#include <set>
#include <string>

namespace tv {

// Where a page goes on the web server: the folder (ending in "/"), the
// page's name there, and the name it is written under before it is renamed
// over the page.
struct FtpPagePlace {
    std::string folder;
    std::string name;
    std::string temporary;
};

// Stores one local file on the web server over the open FTP session: into
// the page's folder, under the temporary name that is renamed over the page
// once the server confirmed the file (226), so visitors never see half a
// page; a temporary file left by an upload that failed is removed where the
// server still answers. A server that takes no temporary name and rename gets
// its pages straight under their names.
class FtpUpload final {
public:
    FtpUpload(ActivityLog& log, WindowWaits& waits, platform::Dialogs& dialogs, FtpSession& ftp,
              WindowSignals& signals);

    bool UpdateRemoteHtml(const std::filesystem::path& localFile, const FtpPagePlace& place);

    // Whether any upload failed since the program started (the outcome of --once).
    bool anyFailed() const { return m_anyFailed; }

private:
    // The folder, then the file under the temporary name renamed over the
    // page, or straight under its name where the server takes no rename.
    FtpStore upload(const std::filesystem::path& localFile, const FtpPagePlace& place);
    FtpStore store(const std::filesystem::path& localFile, const std::string& name);
    // DELE of the temporary file the server may hold, while its replies are
    // in step with the commands; told either way.
    void removeLeftOver(const std::string& folder);
    void reportFailure(const FtpPagePlace& place);

    ActivityLog& m_log;
    WindowWaits& m_waits;
    platform::Dialogs& m_dialogs;
    FtpSession& m_ftp;
    WindowSignals& m_signals;
    bool m_inUpdateRemoteHtml = false;
    bool m_anyFailed = false;
    // Why the upload failed: its first cause, a refusal on the control
    // connection included; once set, the connection is not to be trusted
    // after this upload.
    std::string m_failure;
    // The temporary file of this upload the server may still hold.
    std::string m_leftOver;
    // Servers ("host:port user") that refused the temporary name or the
    // rename: they get the page straight under its name for the rest of the
    // program's run, and the log tells it once.
    std::set<std::string> m_storeDirectly;
};

} // namespace tv
