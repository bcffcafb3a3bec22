// The time of one update run that rewrites and uploads both pages to vsftpd on
// loopback: logging in afresh each run, and on a connection kept alive; and
// the time a wrong password costs a run. Needs root (vsftpd logs in a system
// user); says so and exits otherwise.
#include "ftp_servers.h"
#include "played_log.h"
#include "qt_program.h"
#include "temp_folder.h"

#include <QCoreApplication>
#include <QDate>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace tv;

constexpr int kRuns = 20;
const std::string kMarker = "<!-- Trackvane Insert Point -->";

struct Station {
    explicit Station(const test::FtpServer& server)
    {
        platform::KeyValueStore& settings = program.services().settings;
        settings.write("CartwellPath", (folder / "cartwell").string());
        settings.write("Webactivate", "True");
        settings.write("WebFTP", "127.0.0.1:" + std::to_string(server.port()));
        settings.write("WebUserName", server.options().user);
        settings.write("RemotePath", "/now.htm");
        program.services().secrets.write("WebPassword", server.options().password);
        std::string page = "<html><body>\r\n<p>" + kMarker + kMarker + "</p>\r\n";
        while (page.size() < 8 * 1024)
            page += "<p>The station's own text around the region, kept byte for byte.</p>\r\n";
        folder.write("program/local.htm", page + "</body></html>\r\n");
        folder.write("program/SongHistory.htm", "<ul>" + kMarker + kMarker + "</ul>");
        const auto log = folder / "cartwell" / "logs" / (std::to_string(QDate::currentDate().day()) + ".mlog");
        for (int i = 0; i < 30; ++i)
            test::appendToLog(log, test::playedLogLine("Artist " + std::to_string(i), "Song " + std::to_string(i)));
        program.window().loadSettings();
    }

    // Milliseconds of one update run.
    double run()
    {
        const auto start = std::chrono::steady_clock::now();
        program.window().runner().UpdateRun("", -1);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    test::TempFolder folder;
    test::QtProgram program{folder.path()};
};

void report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-52s median %7.1f ms   min %7.1f ms   max %7.1f ms   (%zu runs)\n", what, ms[ms.size() / 2],
                ms.front(), ms.back(), ms.size());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    test::FtpServer server({});
    if (!server.unavailable().empty()) {
        std::printf("web publishing benchmark skipped: %s\n", server.unavailable().c_str());
        return 0;
    }
    std::printf("One update run uploading local.htm (8 KiB) and SongHistory.htm to vsftpd on loopback\n");

    {
        Station station(server);
        std::vector<double> ms;
        for (int i = 0; i < kRuns; ++i)
            ms.push_back(station.run());
        report("fresh login every run", ms);
    }
    {
        Station station(server);
        station.program.services().settings.write("FTPKeepAlive", "True");
        station.program.window().loadSettings();
        station.run();
        std::vector<double> ms;
        for (int i = 0; i < kRuns; ++i)
            ms.push_back(station.run());
        report("connection kept alive (after the first run)", ms);
    }
    {
        Station station(server);
        station.program.services().secrets.write("WebPassword", "wrong");
        std::vector<double> ms;
        for (int i = 0; i < 3; ++i)
            ms.push_back(station.run());
        report("wrong password (the server delays its 530)", ms);
    }
    return 0;
}
