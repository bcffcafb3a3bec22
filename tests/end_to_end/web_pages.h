#pragma once

#include "ftp_servers.h"
#include "played_log.h"
#include "qt_program.h"
#include "temp_folder.h"

#include <QDate>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace tv::test {

inline constexpr const char* kMarker = "<!-- Trackvane Insert Point -->";

inline std::string marked(const std::string& region)
{
    return std::string(kMarker) + region + kMarker;
}

// pyftpdlib stores in ASCII mode, as many hosting servers do: CR LF becomes LF.
inline std::string asStoredBy(FtpServer::Kind kind, std::string bytes)
{
    if (kind == FtpServer::Kind::Pyftpdlib)
        for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at))
            bytes.erase(at, 1);
    return bytes;
}

// The web steps of the program on the real Qt platform, uploading through its
// own FTP client to a real FTP server started on loopback for the test.
class WebPages : public ::testing::Test {
protected:
    void useServer(FtpServer::Options options)
    {
        server = std::make_unique<FtpServer>(options);
        if (!server->unavailable().empty())
            GTEST_SKIP() << server->unavailable();
        platform::KeyValueStore& settings = program.services().settings;
        settings.write("CartwellPath", (folder / "cartwell").string());
        settings.write("ProperCase", "False");
        settings.write("SongHistoryCount", "3");
        settings.write("Webactivate", "True");
        settings.write("WebFTP", "127.0.0.1:" + std::to_string(server->port()));
        settings.write("WebUserName", options.user);
        settings.write("RemotePath", "/now.htm");
        program.services().secrets.write("WebPassword", options.password);
        folder.write("program/local.htm", "<html>\r\n<p>Caf\xE9 " + marked("") + "</p>\r\n</html>\r\n");
        folder.write("program/SongHistory.htm", "<ul>" + marked("") + "</ul>");
        play("Mira Okafor", "Slow River");
        play("Nora Vale", "Harbour Lights");
    }

    void play(const std::string& artist, const std::string& title)
    {
        const auto log = folder / "cartwell" / "logs" / (std::to_string(QDate::currentDate().day()) + ".mlog");
        appendToLog(log, playedLogLine(artist, title));
    }

    // One update run as the scheduler starts it, the settings loaded first.
    void run()
    {
        MainWindow& window = program.window();
        window.loadSettings();
        window.runner().UpdateRun("", -1);
    }

    std::size_t logged(const std::string& line)
    {
        const auto& items = program.window().window().ui.lstHistory.items();
        return static_cast<std::size_t>(std::count_if(items.begin(), items.end(), [&line](const std::string& item) {
            return item.size() >= line.size() && item.compare(item.size() - line.size(), line.size(), line) == 0;
        }));
    }

    TempFolder folder;
    std::unique_ptr<FtpServer> server;
    QtProgram program{folder.path()};
};

} // namespace tv::test
