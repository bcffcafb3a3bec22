// Runs the real program against a streaming-server stand-in on loopback and
// measures, in wall time: from program start to the first song update at the
// server; from appending a line to the played log to its song update arriving
// (median and 95th percentile), with album art off and then with album art on
// against a cold MusicBrainz (the stand-in, one request a second), a silent
// album-art service (ServerTimeOut 30) and a slow FTP server; and, with album
// art off, the CPU time and resident memory of the idle program over 60
// seconds with its window shown, then, on an X display (bench/run gives it a
// private one, with a tray), 60 seconds hidden to the tray by its close box.
#include "ftp_servers.h"
#include "process_figures.h"
#include "program_process.h"
#include "shoutcast_fixture.h"
#include "test_authority.h"
#include "web_stand_in.h"
#include "x_windows.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using tv::bench::cpuSeconds;
using tv::bench::residentKiB;
using tv::bench::startProgram;
using tv::bench::startTray;
using tv::bench::stop;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kIdleSeconds = 60;

// Song updates as they reach the server, with their arrival times.
class Arrivals {
public:
    void record(const std::string& requestLine)
    {
        if (requestLine.find("mode=updinfo") == std::string::npos)
            return;
        std::lock_guard lock(m_mutex);
        m_times.push_back(Clock::now());
        m_lines.push_back(requestLine);
        m_changed.notify_all();
    }
    // The arrival time of the first update after `count` earlier ones whose
    // line holds `needle`.
    bool waitFor(std::size_t count, const std::string& needle, Clock::time_point& at, std::chrono::seconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] {
            for (std::size_t i = count; i < m_lines.size(); ++i)
                if (m_lines[i].find(needle) != std::string::npos) {
                    at = m_times[i];
                    return true;
                }
            return false;
        });
    }
    std::size_t count()
    {
        std::lock_guard lock(m_mutex);
        return m_lines.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Clock::time_point> m_times;
    std::vector<std::string> m_lines;
};

void appendPlayed(const fs::path& log, const std::string& artist, const std::string& title)
{
    std::ofstream out(log, std::ios::binary | std::ios::app);
    out << "12:00:00\t10001\t" << artist << '\t' << title << "\t3:30\tMUSIC/POP\r\n";
}

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void measureIdle(const char* state, pid_t pid)
{
    const double cpuBefore = cpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
    const double cpuAfter = cpuSeconds(pid);
    std::printf("idle, %s, over %d s: CPU %.3f s (%.3f%%), resident memory %ld KiB\n", state, kIdleSeconds,
                cpuAfter - cpuBefore, 100.0 * (cpuAfter - cpuBefore) / kIdleSeconds, residentKiB(pid));
}

// One way of running the program: what its settings add, and how songs come.
struct Scenario {
    std::string name;
    std::string settings; // INI lines added to the server's
    int songs = 20;
    // Between a song's update and the next append: the run it started ends
    // first, as songs minutes apart would let it.
    std::chrono::milliseconds gap{700};
    // After the first publish: the first run's lookups of every recent song.
    std::chrono::seconds settle{0};
    bool measureIdle = false;
    // Lays out what the scenario needs in the run's folder (pages, secrets).
    std::function<void(const fs::path& folder)> prepare;
};

// The played log holds these before the program starts: the stand-in knows
// them, so a cold lookup memory asks for each.
const std::vector<std::pair<std::string, std::string>> kKnownSongs = {
    {"Beyonc\xC3\xA9", "Halo"}, {"Sigur R\xC3\xB3s", "Hopp\xC3\xADpolla"}, {"Mot\xC3\xB6rhead", "Ace of Spades"},
    {"Bj\xC3\xB6rk", "J\xC3\xB3ga"}, {"Daft Punk", "Get Lucky"},    {"Queen", "Bohemian Rhapsody"},
    {"Radiohead", "Creep"},          {"TLC", "Creep"},              {"Ace of Base", "The Sign"},
};

void measureHiddenToTray(pid_t pid)
{
    const std::vector<std::uint32_t> shown = tv::test::x::shownWindowsOf(pid);
    for (const std::uint32_t window : shown)
        tv::test::x::pressCloseBox(window);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (shown.empty() || !tv::test::x::shownWindowsOf(pid).empty())
        std::cerr << "the window did not hide to the tray\n";
    else
        measureIdle("window hidden to the tray", pid);
}

// Runs the program through one scenario; false when a song did not arrive.
bool run(const std::string& program, const Scenario& scenario, bool onX)
{
    std::printf("-- %s\n", scenario.name.c_str());
    const fs::path folder = fs::temp_directory_path() / ("trackvane-bench-" + std::to_string(getpid()));
    const fs::path logs = folder / "cartwell" / "logs";
    fs::create_directories(logs);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace); // also the runtime folder Qt wants
    fs::create_directories(folder / "program");
    // The program folder of the build, with the icons the window shows.
    fs::copy(fs::path(program).parent_path() / "icons", folder / "program" / "icons", fs::copy_options::recursive);
    const std::time_t now = std::time(nullptr);
    const fs::path log = logs / (std::to_string(std::localtime(&now)->tm_mday) + ".mlog");
    for (const auto& [artist, title] : kKnownSongs)
        appendPlayed(log, artist, title);
    appendPlayed(log, "Bench", "Song 0");

    Arrivals arrivals;
    tv::test::ShoutcastFixture::Options options;
    options.password = "pass";
    tv::test::ShoutcastFixture server(options);
    server.setRequestObserver([&arrivals](const std::string& line) { arrivals.record(line); });
    std::ofstream(folder / "trackvane.ini") << "[Settings]\nServer0=http://127.0.0.1:" << server.port()
                                            << "\nServerActive0=1\nAutoUpdate=1\nProperCase=False\nCartwellPath="
                                            << (folder / "cartwell").string() << "\n"
                                            << scenario.settings;
    if (scenario.prepare)
        scenario.prepare(folder);

    const Clock::time_point started = Clock::now();
    const pid_t pid = startProgram(program, folder);
    std::vector<double> latencies;
    Clock::time_point firstPublish;
    if (arrivals.waitFor(0, "Song%200", firstPublish, std::chrono::seconds(30))) {
        std::printf("start to first publish: %.1f ms\n", milliseconds(firstPublish - started));
        std::this_thread::sleep_for(scenario.settle);
        for (int i = 1; i <= scenario.songs; ++i) {
            std::this_thread::sleep_for(scenario.gap);
            const std::size_t before = arrivals.count();
            const Clock::time_point appended = Clock::now();
            appendPlayed(log, "Bench", "Song " + std::to_string(i));
            Clock::time_point arrived;
            if (!arrivals.waitFor(before, "Song%20" + std::to_string(i) + " ", arrived, std::chrono::seconds(60))) {
                std::cerr << "song " << i << " did not arrive within 60 s\n";
                continue;
            }
            latencies.push_back(milliseconds(arrived - appended));
        }
    } else {
        std::cerr << "the program published nothing within 30 s\n";
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        const auto at = [&](double q) {
            return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(q * latencies.size()))];
        };
        std::printf("append to song update (%zu songs): median %.1f ms, 95th percentile %.1f ms, max %.1f ms\n",
                    latencies.size(), at(0.5), at(0.95), latencies.back());
    }

    if (scenario.measureIdle && !latencies.empty()) {
        measureIdle("window shown", pid);
        if (onX)
            measureHiddenToTray(pid);
    }

    stop(pid);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return latencies.size() == static_cast<std::size_t>(scenario.songs);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string program = argc > 1 ? argv[1] : TRACKVANE_PROGRAM;
    const bool onX = std::getenv("DISPLAY") != nullptr;
    const pid_t tray = onX ? startTray() : -1;
    bool allArrived = run(program, {.name = "album art off", .measureIdle = true}, onX);

    const tv::test::TestAuthority authority;
    tv::test::WebStandIn::Options https;
    https.tls = authority.good();
    const tv::test::WebStandIn musicBrainz(https);
    const std::string host = "127.0.0.1:" + std::to_string(musicBrainz.port());
    allArrived &= run(program,
                      {.name = "album art on, a cold MusicBrainz",
                       .settings = "AmazonEnabled=1\nAlbumArtProvider=musicbrainz\n"
                                   "MusicBrainzContact=bench@station.example\nMusicBrainzHost=" +
                                   host + "\nCoverArtHost=" + host + "\nExtraCaFile=" + authority.caFile().string() +
                                   "\n",
                       .songs = 10,
                       .gap = std::chrono::seconds(4),
                       .settle = std::chrono::seconds(25)},
                      onX);

    tv::test::WebStandIn::Options quiet;
    quiet.mode = "silent";
    const tv::test::WebStandIn silent(quiet);
    const std::string silentHost = "127.0.0.1:" + std::to_string(silent.port());
    allArrived &= run(program,
                      {.name = "album art on, a silent album-art service (ServerTimeOut 30)",
                       .settings = "AmazonEnabled=1\nServerTimeOut=30\nAmazonUKHost=" + silentHost +
                                   "\nAmazonUSHost=" + silentHost + "\n",
                       .songs = 4,
                       .gap = std::chrono::seconds(35),
                       .settle = std::chrono::seconds(35)},
                      onX);

    tv::test::FtpServer::Options slowOptions;
    slowOptions.kind = tv::test::FtpServer::Kind::Pyftpdlib;
    slowOptions.readLimit = 64 * 1024;
    const tv::test::FtpServer slowFtp(slowOptions);
    const auto webPages = [&slowOptions](const fs::path& folder) {
        const std::string marker = "<!-- Trackvane Insert Point -->";
        std::string page = "<html><body><p>" + marker + marker + "</p>\r\n";
        while (page.size() < 256 * 1024)
            page += "<p>The station's own text around the region, kept byte for byte.</p>\r\n";
        std::ofstream(folder / "program" / "local.htm") << page << "</body></html>\r\n";
        std::ofstream(folder / "program" / "SongHistory.htm") << "<ul>" << marker << marker << "</ul>";
        std::ofstream(folder / "trackvane.secrets") << "WebPassword=" << slowOptions.password << "\n";
        fs::permissions(folder / "trackvane.secrets", fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace);
    };
    if (slowFtp.unavailable().empty()) {
        allArrived &= run(program,
                          {.name = "web pages to a slow FTP server (64 KB/s, a 256 KB page)",
                           .settings = "Webactivate=True\nWebFTP=127.0.0.1:" + std::to_string(slowFtp.port()) +
                                       "\nWebUserName=" + slowOptions.user + "\nRemotePath=/now.htm\n",
                           .songs = 4,
                           .gap = std::chrono::seconds(12),
                           .settle = std::chrono::seconds(12),
                           .prepare = webPages},
                          onX);
    } else {
        std::printf("-- no slow FTP server: %s\n", slowFtp.unavailable().c_str());
    }

    if (tray > 0)
        stop(tray);
    return allArrived ? 0 : 1;
}
