// Plays many songs through the real program and tells whether the cost of a
// song stays the same as the songs pile up: a streaming-server stand-in row,
// the web pages going up over FTPS with the connection kept alive (a TLS
// pyftpdlib), the play history on (its SQLite file in the program folder).
// Each song is appended to the played log as soon as the one before reached
// the stand-in. Prints the program's CPU time per song over the first and the
// last tenth of the songs, and how much its resident memory grew per 1,000
// songs between them; then checks that the history holds every play.
//
// tv_song_soak_bench [SONGS [PROGRAM]]   (10,000 songs by default)
#include "ftp_servers.h"
#include "process_figures.h"
#include "program_process.h"
#include "shoutcast_fixture.h"
#include "test_authority.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using tv::bench::cpuSeconds;
using tv::bench::residentKiB;
using tv::bench::startProgram;
using tv::bench::startTray;
using tv::bench::stop;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kDefaultSongs = 10'000;
constexpr auto kArrivalLimit = std::chrono::seconds(60);

// The newest song number the stand-in was told of.
class Arrivals {
public:
    void record(const std::string& requestLine)
    {
        const std::string marker = "Song%20";
        const std::size_t at = requestLine.find(marker);
        if (requestLine.find("mode=updinfo") == std::string::npos || at == std::string::npos)
            return;
        std::lock_guard lock(m_mutex);
        m_newest = std::atoi(requestLine.c_str() + at + marker.size());
        m_changed.notify_all();
    }
    bool waitFor(int song)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kArrivalLimit, [&] { return m_newest >= song; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_newest = -1;
};

std::string clockText()
{
    const std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", std::localtime(&now));
    return text;
}

void appendPlayed(const fs::path& log, int song)
{
    std::ofstream out(log, std::ios::binary | std::ios::app);
    out << clockText() << "\t" << 10000 + song << "\tSoak Artist " << song % 97 << "\tSong " << song
        << "\t3:30\tMUSIC/POP\r\n";
}

struct Sample {
    double cpu = 0;
    long rss = 0;
    Clock::time_point at;
};

Sample sample(pid_t pid)
{
    return {cpuSeconds(pid), residentKiB(pid), Clock::now()};
}

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The plays of yesterday and today as the program's own report counts them (CSV rows after the header).
long reportedPlays(const std::string& program, const fs::path& folder)
{
    const std::time_t now = std::time(nullptr);
    const std::time_t yesterday = now - 24 * 3600;
    char from[16], to[16];
    std::strftime(from, sizeof from, "%Y-%m-%d", std::localtime(&yesterday));
    std::strftime(to, sizeof to, "%Y-%m-%d", std::localtime(&now));
    const fs::path report = folder / "report.csv";
    const pid_t pid = startProgram(program, folder, {"--report", from, to, "--format", "csv", "--output", report});
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const std::string rows = readAll(report);
    long lines = 0;
    for (const char c : rows)
        lines += c == '\n';
    return lines - 1;
}

} // namespace

int main(int argc, char** argv)
{
    const int songs = argc > 1 ? std::atoi(argv[1]) : kDefaultSongs;
    const std::string program = argc > 2 ? argv[2] : TRACKVANE_PROGRAM;
    const int tenth = songs / 10;
    if (tenth < 1) {
        std::cerr << "at least 10 songs\n";
        return 2;
    }

    const tv::test::TestAuthority authority;
    tv::test::FtpServer::Options ftpOptions;
    ftpOptions.kind = tv::test::FtpServer::Kind::Pyftpdlib;
    ftpOptions.tls = authority.good();
    const tv::test::FtpServer ftp(ftpOptions);
    if (!ftp.unavailable().empty()) {
        std::cerr << "no FTPS server: " << ftp.unavailable() << "\n";
        return 1;
    }
    Arrivals arrivals;
    tv::test::ShoutcastFixture::Options serverOptions;
    serverOptions.password = "pass";
    tv::test::ShoutcastFixture server(serverOptions);
    server.setRequestObserver([&arrivals](const std::string& line) { arrivals.record(line); });

    const fs::path folder = fs::temp_directory_path() / ("trackvane-soak-" + std::to_string(getpid()));
    const fs::path logs = folder / "cartwell" / "logs";
    fs::create_directories(logs);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace); // also the runtime folder Qt wants
    fs::create_directories(folder / "program");
    fs::copy(fs::path(program).parent_path() / "icons", folder / "program" / "icons", fs::copy_options::recursive);
    const std::string marker = "<!-- Trackvane Insert Point -->";
    std::ofstream(folder / "program" / "local.htm")
        << "<html><body><p>" << marker << marker << "</p></body></html>\r\n";
    std::ofstream(folder / "program" / "SongHistory.htm") << "<ul>" << marker << marker << "</ul>";
    std::ofstream(folder / "trackvane.secrets") << "WebPassword=" << ftpOptions.password << "\n";
    fs::permissions(folder / "trackvane.secrets", fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    std::ofstream(folder / "trackvane.ini")
        << "[Settings]\nServer0=http://127.0.0.1:" << server.port() << "\nServerActive0=1\nAutoUpdate=1\n"
        << "ProperCase=False\nCartwellPath=" << (folder / "cartwell").string() << "\nWebactivate=True\n"
        << "WebFTP=127.0.0.1:" << ftp.port() << "\nWebUserName=" << ftpOptions.user << "\nRemotePath=/now.htm\n"
        << "WebProtocol=ftps\nFTPKeepAlive=True\nExtraCaFile=" << authority.caFile().string() << "\n";
    const std::time_t now = std::time(nullptr);
    const fs::path log = logs / (std::to_string(std::localtime(&now)->tm_mday) + ".mlog");
    appendPlayed(log, 0);

    std::printf("%d songs through %s\n", songs, program.c_str());
    const pid_t tray = std::getenv("DISPLAY") != nullptr ? startTray() : -1;
    const pid_t pid = startProgram(program, folder, {});
    bool allArrived = arrivals.waitFor(0);
    Sample first, firstTenth, lastTenthStart, last;
    const Clock::time_point started = Clock::now();
    for (int song = 1; allArrived && song <= songs; ++song) {
        if (song == 1)
            first = sample(pid);
        appendPlayed(log, song);
        if (!arrivals.waitFor(song)) {
            std::cerr << "song " << song << " did not reach the streaming server within 60 s\n";
            allArrived = false;
        }
        if (song == tenth)
            firstTenth = sample(pid);
        if (song == songs - tenth)
            lastTenthStart = sample(pid);
        if (song % tenth == 0)
            std::fprintf(stderr, "%d songs, %.0f s, CPU %.1f s, resident %ld KiB\n", song,
                         std::chrono::duration<double>(Clock::now() - started).count(), cpuSeconds(pid),
                         residentKiB(pid));
    }
    last = sample(pid);

    if (allArrived) {
        const double perSongFirst = 1000.0 * (firstTenth.cpu - first.cpu) / tenth;
        const double perSongLast = 1000.0 * (last.cpu - lastTenthStart.cpu) / tenth;
        const double wallFirst = std::chrono::duration<double, std::milli>(firstTenth.at - first.at).count() / tenth;
        const double wallLast = std::chrono::duration<double, std::milli>(last.at - lastTenthStart.at).count() / tenth;
        std::printf("songs %d to %d: CPU %.2f ms per song, %.1f ms wall per song\n", 1, tenth, perSongFirst,
                    wallFirst);
        std::printf("songs %d to %d: CPU %.2f ms per song, %.1f ms wall per song\n", songs - tenth + 1, songs,
                    perSongLast, wallLast);
        // From the end of the first tenth to the end of the last: the start-up is left out.
        std::printf("resident memory: %ld KiB after song %d, %ld KiB after song %d: %.1f KiB per 1,000 songs\n",
                    firstTenth.rss, tenth, last.rss, songs,
                    1000.0 * static_cast<double>(last.rss - firstTenth.rss) / (songs - tenth));
        std::printf("whole run: %.0f s, CPU %.1f s\n", std::chrono::duration<double>(last.at - first.at).count(),
                    last.cpu - first.cpu);
    }

    // The last song's page on the server: the web pages really went up over FTPS.
    bool pageUp = false;
    const std::string lastSong = "Song " + std::to_string(songs);
    for (int tries = 0; !pageUp && tries < 300; ++tries) {
        pageUp = ftp.stored("/now.htm").value_or("").find(lastSong) != std::string::npos;
        if (!pageUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    stop(pid);
    if (tray > 0)
        stop(tray);
    const long plays = reportedPlays(program, folder);
    std::printf("the web page on the FTPS server shows the last song: %s\n", pageUp ? "yes" : "no");
    std::printf("plays in the history: %ld of %d\n", plays, songs + 1);

    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return allArrived && pageUp && plays == songs + 1 ? 0 : 1;
}
