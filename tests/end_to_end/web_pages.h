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

// The program on the real Qt platform with a played log of its own: plays
// songs, runs updates and reads the activity log back.
class UpdatingProgram : public ::testing::Test {
protected:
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
        window.runner().waitForStages();
    }

    // How many lines of the activity log end with `line`.
    std::size_t logged(const std::string& line)
    {
        return loggedWhere([&line](const std::string& item) {
            return item.size() >= line.size() && item.compare(item.size() - line.size(), line.size(), line) == 0;
        });
    }
    // How many lines of the activity log hold `part`.
    std::size_t loggedHolding(const std::string& part)
    {
        return loggedWhere([&part](const std::string& item) { return item.find(part) != std::string::npos; });
    }

    TempFolder folder;
    QtProgram program{folder.path()};

private:
    template <typename Taken>
    std::size_t loggedWhere(Taken taken)
    {
        const auto& items = program.window().window().ui.lstHistory.items();
        return static_cast<std::size_t>(std::count_if(items.begin(), items.end(), taken));
    }
};

// The web steps of the program, uploading through its own FTP client to a
// real FTP server started on loopback for the test.
class WebPages : public UpdatingProgram {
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

    // Both pages as the first run writes them, as the server of `kind` stores them.
    void expectBothPagesStored(FtpServer::Kind kind)
    {
        EXPECT_EQ(server->stored("/now.htm"),
                  asStoredBy(kind, "<html>\r\n<p>Caf\xE9 " + marked("Playing Now: Nora Vale - Harbour Lights") +
                                       "</p>\r\n</html>\r\n\r\n"));
        EXPECT_EQ(server->stored("/SongHistory.htm"),
                  asStoredBy(kind, "<ul>" +
                                       marked("<BR><BR>Nora Vale - Harbour Lights<BR><BR>Mira Okafor - Slow River") +
                                       "</ul>\r\n"));
    }

    // With the connection kept alive, a second run uploads a newer page
    // without logging in again.
    void runTwiceOnAKeptConnection()
    {
        program.services().settings.write("FTPKeepAlive", "True");
        run();
        play("Ada Quist", "Northern Line");
        run();

        EXPECT_EQ(logged("FTP Login Successful."), 1u);
        EXPECT_EQ(logged("Uploaded now.htm to 127.0.0.1 /"), 2u);
        EXPECT_NE(server->stored("/now.htm").value_or("").find("Playing Now: Ada Quist - Northern Line"),
                  std::string::npos);
    }

    std::unique_ptr<FtpServer> server;
};

// The test name of a server kind.
inline std::string serverKindName(const ::testing::TestParamInfo<FtpServer::Kind>& info)
{
    return info.param == FtpServer::Kind::Vsftpd ? "vsftpd" : "pyftpdlib";
}

} // namespace tv::test
