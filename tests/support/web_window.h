#pragma once

#include "activity_messages.h"
#include "fake_platform.h"
#include "ftp_peer.h"
#include "log_recorder.h"
#include "main_window/window_parts.h"
#include "played_log.h"
#include "temp_folder.h"

#include <string>

namespace tv::test {

// The web part of the window on the fake platform, with a scripted FTP
// server, a played log, and every activity-log message collected.
struct WebWindow {
    WebWindow()
    {
        rules.LoadCategories();
        reader.setCartwellPath((folder / "cartwell").string());
        window.ui.txtFTP.setText(ScriptedFtpServer::kHost);
        window.ui.txtWebUsername.setText("station");
        window.ui.txtWebPassword.setText("secret");
        window.ui.txtRemotePath.setText("/pages/now.htm");
        window.ui.txtMarkerTag.setText("<!-- Trackvane Insert Point -->");
        window.serverTimeOut.set(30);
    }

    void play(const std::string& artist, const std::string& title)
    {
        appendToLog(folder / "cartwell/logs/12.mlog", playedLogLine(artist, title));
    }

    std::int64_t nowMs() const { return platform.clock.monotonicMs(); }
    FakeSocket& control() { return platform.network.lastConnectedTo(ScriptedFtpServer::kPort); }
    FakeSocket& data() { return platform.network.lastConnectedTo(ScriptedFtpServer::kDataPort); }

    TempFolder folder;
    FakePlatform platform;
    WindowParts parts{platform.services, platform.windowDialogs, folder.path()};
    WindowContext& window = parts.window;
    SongRules& rules = parts.rules;
    PlayedLogReader& reader = parts.reader;
    FtpSession& ftp = parts.ftp;
    FtpUpload& upload = parts.upload;
    WebUploads& webServer = parts.webServer;
    LocalPages& pages = parts.pages;
    ScriptedFtpServer server{platform.network};
    LogRecorder logged{window.log};
};

} // namespace tv::test
