#pragma once

#include "activity_messages.h"
#include "fake_platform.h"
#include "ftp_peer.h"
#include "log_recorder.h"
#include "shell/window_signals.h"
#include "played_log.h"
#include "playlog/played_log_reader.h"
#include "playlog/song_rules.h"
#include "shell/window_context.h"
#include "temp_folder.h"
#include "ftp/ftp_client.h"
#include "ftp/ftp_upload.h"
#include "web/local_pages.h"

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
    FakeSocket& control() { return dynamic_cast<FakeSocket&>(*window.Winsock[1]); }
    FakeSocket& data() { return dynamic_cast<FakeSocket&>(*window.WinsockData); }

    TempFolder folder;
    FakePlatform platform;
    WindowContext window{platform.services, folder.path()};
    SongRules rules{window};
    PlayedLogReader reader{window, rules};
    WindowSignals signals{window};
    FtpClient ftp{window};
    FtpUpload upload{window, ftp, signals};
    LocalPages pages{window, reader, ftp, upload, signals};
    ScriptedFtpServer server{platform.network};
    LogRecorder logged{window.log};
};

} // namespace tv::test
