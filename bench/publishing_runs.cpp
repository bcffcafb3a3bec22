// Update runs publishing to everything on loopback, timed: both web pages to
// vsftpd over plain FTP and over FTPS, and to sshd over SFTP (each logging in
// afresh every run, and on a session kept alive), a wrong password, a full run
// with everything ticked (streaming server, web pages,
// album-art tables and picture page, station service), the table build for
// twenty recent songs with a cold and a warm lookup memory, and a run whose
// album-art service is silent. Needs root (vsftpd and sshd log in a system
// user); says so and exits otherwise.
#include "album_art_fixture.h"
#include "ftp_servers.h"
#include "played_log.h"
#include "qt_program.h"
#include "shoutcast_fixture.h"
#include "ssh_server.h"
#include "station_service_fixture.h"
#include "temp_folder.h"
#include "test_authority.h"

#include <QCoreApplication>
#include <QDate>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tv;

constexpr int kRuns = 20;
constexpr int kRecentSongs = 20;
const std::string kMarker = "<!-- Trackvane Insert Point -->";

double millisecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-66s median %8.1f ms   min %8.1f ms   max %8.1f ms   (%zu runs)\n", what, ms[ms.size() / 2],
                ms.front(), ms.back(), ms.size());
}

std::string songName(int i)
{
    return "Artist " + std::to_string(i);
}

// The web server a station's pages go to.
struct WebServer {
    int port = 0;
    std::string user;
    std::string password;
    std::string remotePath = "/now.htm";
};

// A station whose web pages go to `server`; more targets are ticked by the caller.
struct Station {
    explicit Station(const test::FtpServer& server)
        : Station(WebServer{server.port(), server.options().user, server.options().password})
    {
    }
    explicit Station(const WebServer& server)
    {
        platform::KeyValueStore& settings = program.services().settings;
        settings.write("CartwellPath", (folder / "cartwell").string());
        settings.write("SongHistoryCount", std::to_string(kRecentSongs - 1));
        settings.write("Webactivate", "True");
        settings.write("WebFTP", "127.0.0.1:" + std::to_string(server.port));
        settings.write("WebUserName", server.user);
        settings.write("RemotePath", server.remotePath);
        program.services().secrets.write("WebPassword", server.password);
        std::string page = "<html><body>\r\n<p>" + kMarker + kMarker + "</p>\r\n";
        while (page.size() < 8 * 1024)
            page += "<p>The station's own text around the region, kept byte for byte.</p>\r\n";
        folder.write("program/local.htm", page + "</body></html>\r\n");
        folder.write("program/SongHistory.htm", "<ul>" + kMarker + kMarker + "</ul>");
        const auto log = folder / "cartwell" / "logs" / (std::to_string(QDate::currentDate().day()) + ".mlog");
        for (int i = 0; i < kRecentSongs; ++i)
            test::appendToLog(log, test::playedLogLine(songName(i), "Song"));
    }

    void set(const std::string& key, const std::string& value) { program.services().settings.write(key, value); }
    void useAlbumArt(int port)
    {
        set("AmazonEnabled", "1");
        set("AmazonUKHost", "127.0.0.1:" + std::to_string(port));
        set("AmazonUSHost", "127.0.0.1:" + std::to_string(port));
    }

    // Milliseconds of one update run, the settings loaded first.
    double run()
    {
        program.window().loadSettings();
        return millisecondsOf([this] {
            program.window().runner().UpdateRun("", -1);
            program.window().runner().waitForStages();
        });
    }

    test::TempFolder folder;
    test::QtProgram program{folder.path()};
};

test::AlbumArtFixture::Options catalogOfTheSongs()
{
    test::AlbumArtFixture::Options options;
    for (int i = 0; i < kRecentSongs; ++i)
        options.catalog.push_back({songName(i), "Song", "Album " + std::to_string(i)});
    return options;
}

// One protocol the pages go up by, with the settings it needs besides.
struct WebProtocolRun {
    std::string name;
    WebServer server;
    std::vector<std::pair<std::string, std::string>> settings;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    test::FtpServer server({});
    if (!server.unavailable().empty()) {
        std::printf("publishing benchmark skipped: %s\n", server.unavailable().c_str());
        return 0;
    }
    std::printf("Update runs on loopback; the web pages go to vsftpd or sshd (local.htm 8 KiB, SongHistory.htm)\n");

    const test::TestAuthority authority;
    test::FtpServer::Options tlsOptions;
    tlsOptions.tls = authority.good();
    test::FtpServer tlsServer(tlsOptions);
    test::SshServer sshServer({});
    // SFTP takes the remote folder as the server shows it, one its user may write.
    const std::filesystem::path sftpFolder = sshServer.root() / "bench";
    if (sshServer.unavailable().empty()) {
        std::filesystem::create_directories(sftpFolder);
        std::filesystem::permissions(sftpFolder, std::filesystem::perms::all);
    }
    const WebServer sftp{sshServer.port(), sshServer.options().user, sshServer.options().password,
                         (sftpFolder / "now.htm").string()};
    const std::vector<WebProtocolRun> protocols{
        {"ftp", WebServer{server.port(), server.options().user, server.options().password}, {}},
        {"ftps", WebServer{tlsServer.port(), tlsServer.options().user, tlsServer.options().password},
         {{"ExtraCaFile", authority.caFile().string()}}},
        {"sftp", sftp, {{"WebHostKey", sshServer.hostKeyFingerprint()}}},
    };
    for (const WebProtocolRun& protocol : protocols) {
        if (protocol.name == "sftp" && !sshServer.unavailable().empty()) {
            std::printf("sftp skipped: %s\n", sshServer.unavailable().c_str());
            continue;
        }
        for (const bool keepAlive : {false, true}) {
            Station station(protocol.server);
            station.set("WebProtocol", protocol.name);
            for (const auto& [key, value] : protocol.settings)
                station.set(key, value);
            station.set("FTPKeepAlive", keepAlive ? "True" : "False");
            if (keepAlive)
                station.run();
            std::vector<double> ms;
            for (int i = 0; i < kRuns; ++i)
                ms.push_back(station.run());
            const std::string what = "web pages over " + protocol.name +
                                     (keepAlive ? ", session kept alive (after the first run)" : ", fresh login every run");
            report(what.c_str(), ms);
        }
    }
    {
        Station station(server);
        station.program.services().secrets.write("WebPassword", "wrong");
        std::vector<double> ms;
        for (int i = 0; i < 3; ++i)
            ms.push_back(station.run());
        report("web pages, wrong password (the server delays its 530)", ms);
    }
    {
        test::ShoutcastFixture::Options streamOptions;
        streamOptions.password = "pass";
        test::ShoutcastFixture stream(streamOptions);
        test::AlbumArtFixture albumArt(catalogOfTheSongs());
        test::StationServiceFixture stationService;
        std::vector<double> first;
        std::vector<double> later;
        for (int round = 0; round < 3; ++round) {
            Station station(server);
            station.set("Server0", "http://127.0.0.1:" + std::to_string(stream.port()));
            station.set("ServerActive0", "1");
            station.program.services().secrets.write("Password0", "pass");
            station.useAlbumArt(albumArt.port());
            station.set("365Host", "127.0.0.1:" + std::to_string(stationService.port()));
            station.set("365UserName", "station");
            station.program.services().secrets.write("365PassWord", "changeme");
            station.folder.write("program/Uploads/pictures.htm",
                                 "<p><!--Pics--><img src=\"Fantastic.jpg\">\r\n<img src=\"Fantastic.jpg\">"
                                 "<!--Pics--></p>");
            first.push_back(station.run());
            for (int i = 0; i < 5; ++i)
                later.push_back(station.run());
        }
        report("everything ticked, first run (lookups cold)", first);
        report("everything ticked, later runs (lookups remembered)", later);
    }
    {
        test::AlbumArtFixture albumArt(catalogOfTheSongs());
        std::vector<std::string> recent;
        for (int i = kRecentSongs - 1; i >= 0; --i)
            recent.push_back(songName(i) + " - Song");
        std::vector<double> cold;
        std::vector<double> warm;
        for (int round = 0; round < 5; ++round) {
            Station station(server);
            station.useAlbumArt(albumArt.port());
            station.program.window().loadSettings();
            AmazonTables& tables = station.program.window().tables();
            const auto build = [&] { tables.CreateAmazonTable(recent, false, "Playing Now and Recently:"); };
            cold.push_back(millisecondsOf(build));
            warm.push_back(millisecondsOf(build));
        }
        report("table build, 20 songs, lookup memory cold", cold);
        report("table build, 20 songs, lookup memory warm", warm);
    }
    {
        test::AlbumArtFixture::Options silent = catalogOfTheSongs();
        silent.behaviour = test::AlbumArtFixture::Behaviour::Silent;
        test::AlbumArtFixture albumArt(silent);
        Station station(server);
        station.useAlbumArt(albumArt.port());
        station.set("ServerTimeOut", "2");
        report("everything but the servers, album-art service silent, time-out 2 s", {station.run()});
    }
    return 0;
}
