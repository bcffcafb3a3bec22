// Runs the real program on the inputs of other playout systems against a
// streaming-server stand-in on loopback and measures, in wall time:
// - a playout's push (POST /api/input, JSON with the token) to the song's
//   update at the server, median and 95th percentile;
// - an update of Rivendell's PAD service (the demo's stand-in, fed one played
//   item a line) to the song's update at the server, median and 95th percentile;
// - a burst of 1,000 pushes offered in one second: the program's CPU time for
//   it, the time from the last push (the newest song) to its update at the
//   server, and how many of the burst's songs the server was sent (the newest
//   must be the last, and far fewer than 1,000).
//
// tv_input_latency_bench [SONGS [PROGRAM]]   (200 songs an input by default)
#include "process_figures.h"
#include "program_process.h"
#include "shoutcast_fixture.h"

#include <algorithm>
#include <atomic>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using tv::bench::cpuSeconds;
using tv::bench::startProgram;
using tv::bench::startTray;
using tv::bench::stop;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kDefaultSongs = 200;
constexpr int kBurstPushes = 1000;
constexpr auto kBurstSpan = std::chrono::seconds(1);
constexpr auto kArrivalLimit = std::chrono::seconds(30);
// Between a song's update and the next song: the run it started ends first, as
// songs minutes apart would let it.
constexpr auto kGap = std::chrono::milliseconds(300);
// After the burst's newest song: long enough for a queue of older songs to show.
constexpr auto kQuietCheck = std::chrono::seconds(3);
const std::string kToken = "bench-input-token";

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The song numbers of the updates the stand-in was sent ("Song%20<n>"), with their arrival times.
class Arrivals {
public:
    void record(const std::string& requestLine)
    {
        const std::string marker = "Song%20";
        const std::size_t at = requestLine.find(marker);
        if (requestLine.find("mode=updinfo") == std::string::npos || at == std::string::npos)
            return;
        std::lock_guard lock(m_mutex);
        m_songs.push_back(std::atoi(requestLine.c_str() + at + marker.size()));
        m_times.push_back(Clock::now());
        m_changed.notify_all();
    }
    // When the first update of `song` after the first `after` updates arrived.
    std::optional<Clock::time_point> waitFor(int song, std::size_t after = 0)
    {
        std::unique_lock lock(m_mutex);
        std::optional<Clock::time_point> at;
        m_changed.wait_for(lock, kArrivalLimit, [&] {
            for (std::size_t i = after; i < m_songs.size(); ++i)
                if (m_songs[i] == song) {
                    at = m_times[i];
                    return true;
                }
            return false;
        });
        return at;
    }
    std::size_t count()
    {
        std::lock_guard lock(m_mutex);
        return m_songs.size();
    }
    // The song numbers of the updates from the `from`th on.
    std::vector<int> songsFrom(std::size_t from)
    {
        std::lock_guard lock(m_mutex);
        return {m_songs.begin() + static_cast<std::ptrdiff_t>(std::min(from, m_songs.size())), m_songs.end()};
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_songs;
    std::vector<Clock::time_point> m_times;
};

int freePort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    close(probe);
    return ntohs(address.sin_port);
}

// Pushes one song to the program's /api/input as a playout does: a JSON POST
// with the token on a connection of its own. The answer's status, 0 when none came.
int push(int port, int song)
{
    const int connection = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    int status = 0;
    if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string body = R"({"artist": "Bench", "title": "Song )" + std::to_string(song) + R"("})";
        const std::string request = "POST /api/input HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + kToken +
                                    "\r\nContent-Type: application/json\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        std::string answer;
        if (send(connection, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            // The status line is all that is needed of the answer.
            char buffer[512];
            ssize_t got = 0;
            while (answer.find("\r\n") == std::string::npos &&
                   (got = recv(connection, buffer, sizeof buffer, 0)) > 0)
                answer.append(buffer, static_cast<std::size_t>(got));
        }
        if (answer.rfind("HTTP/1.", 0) == 0 && answer.size() > 12)
            status = std::atoi(answer.c_str() + 9);
    }
    close(connection);
    return status;
}

// The demo's stand-in for Rivendell's PAD service, fed played items on its standard input.
class PadService final {
public:
    explicit PadService(const fs::path& script)
    {
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(input[0], STDIN_FILENO);
            dup2(output[1], STDOUT_FILENO);
            close(input[1]);
            close(output[0]);
            execl("/usr/bin/python3", "python3", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        m_feed = input[1];
        // Its first line: "PORT <n>".
        std::string line;
        char c = 0;
        while (line.find('\n') == std::string::npos && read(output[0], &c, 1) == 1)
            line += c;
        close(output[0]);
        if (line.rfind("PORT ", 0) == 0)
            m_port = std::atoi(line.c_str() + 5);
    }
    ~PadService()
    {
        if (m_feed >= 0)
            close(m_feed); // its input ends: it stops
        if (m_pid > 0) {
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }
    PadService(const PadService&) = delete;
    PadService& operator=(const PadService&) = delete;

    int port() const { return m_port; }
    void play(int song)
    {
        const std::string line = "12:00:00\t" + std::to_string(10000 + song) + "\tBench\tSong " + std::to_string(song) +
                                 "\t3:30\tMUSIC/POP\r\n";
        if (write(m_feed, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            std::cerr << "the PAD service stand-in took no more items\n";
    }

private:
    pid_t m_pid = -1;
    int m_feed = -1;
    int m_port = 0;
};

struct Run {
    fs::path folder;
    pid_t pid = -1;
};

// Lays out a run's folder with `settings` after the stand-in's row and starts the program on it.
Run startOn(const std::string& program, int serverPort, const std::string& settings)
{
    Run run;
    run.folder = fs::temp_directory_path() / ("trackvane-input-bench-" + std::to_string(getpid()));
    fs::remove_all(run.folder);
    fs::create_directories(run.folder / "program");
    fs::permissions(run.folder, fs::perms::owner_all, fs::perm_options::replace); // also the runtime folder Qt wants
    fs::copy(fs::path(program).parent_path() / "icons", run.folder / "program" / "icons",
             fs::copy_options::recursive);
    std::ofstream(run.folder / "trackvane.ini") << "[Settings]\nServer0=http://127.0.0.1:" << serverPort
                                                << "\nServerActive0=1\nAutoUpdate=1\nProperCase=False\n"
                                                << settings;
    std::ofstream(run.folder / "trackvane.secrets") << "InputToken=" << kToken << "\n";
    fs::permissions(run.folder / "trackvane.secrets", fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    run.pid = startProgram(program, run.folder);
    return run;
}

void finish(const Run& run)
{
    stop(run.pid);
    std::error_code ignored;
    fs::remove_all(run.folder, ignored);
}

// Each song from `first` on, started by `send`, timed to its update at the server; false when one did not arrive.
bool measureLatency(const char* what, Arrivals& arrivals, int first, int songs, const std::function<void(int)>& send)
{
    std::vector<double> latencies;
    for (int song = first; song < first + songs; ++song) {
        std::this_thread::sleep_for(kGap);
        const std::size_t before = arrivals.count();
        const Clock::time_point sent = Clock::now();
        send(song);
        if (const auto arrived = arrivals.waitFor(song, before))
            latencies.push_back(milliseconds(*arrived - sent));
        else
            std::cerr << "song " << song << " did not reach the server within 30 s\n";
    }
    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty())
        return false;
    const auto at = [&](double q) {
        return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(q * latencies.size()))];
    };
    std::printf("%s to song update (%zu songs): median %.1f ms, 95th percentile %.1f ms, max %.1f ms\n", what,
                latencies.size(), at(0.5), at(0.95), latencies.back());
    return latencies.size() == static_cast<std::size_t>(songs);
}

// 1,000 pushes offered over one second by `senders` playouts at once, each
// push on a connection of its own (one playout waits for each answer before
// its next push); the newest goes last, once the others are answered, so it is
// the newest the program hears of. True when it is the server's last update.
bool measureBurst(Arrivals& arrivals, int port, pid_t pid, int first, int senders)
{
    const int newest = first + kBurstPushes - 1;
    const std::size_t before = arrivals.count();
    const double cpuBefore = cpuSeconds(pid);
    const Clock::time_point start = Clock::now();
    std::atomic<int> next{0};
    std::atomic<int> unanswered{0};
    std::vector<std::thread> threads;
    for (int sender = 0; sender < senders; ++sender)
        threads.emplace_back([&] {
            for (int i = next++; i < kBurstPushes - 1; i = next++) {
                std::this_thread::sleep_until(start + kBurstSpan * i / kBurstPushes);
                if (push(port, first + i) != 204)
                    ++unanswered;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    const Clock::time_point lastPush = Clock::now();
    if (push(port, newest) != 204)
        ++unanswered;
    const Clock::time_point pushed = Clock::now();
    const std::optional<Clock::time_point> arrived = arrivals.waitFor(newest, before);
    const double cpuAtNewest = cpuSeconds(pid);
    std::this_thread::sleep_for(kQuietCheck);
    const double cpuAfter = cpuSeconds(pid);
    const std::vector<int> sent = arrivals.songsFrom(before);

    std::printf("burst of %d pushes offered in 1 s by %d sender(s): all answered after %.0f ms, %d not answered 204\n",
                kBurstPushes, senders, milliseconds(pushed - start), unanswered.load());
    if (arrived)
        std::printf("    last push to the newest song's update: %.1f ms (its answer took %.1f ms)\n",
                    milliseconds(*arrived - lastPush), milliseconds(pushed - lastPush));
    else
        std::printf("    the newest song never reached the server\n");
    std::printf("    program CPU %.3f s until the newest song's update, %.3f s with the %lld s after it\n",
                cpuAtNewest - cpuBefore, cpuAfter - cpuBefore,
                static_cast<long long>(std::chrono::seconds(kQuietCheck).count()));
    const bool newestLast = !sent.empty() && sent.back() == newest;
    std::printf("    the server was sent %zu of the %d songs; its last is the newest: %s\n", sent.size(),
                kBurstPushes, newestLast ? "yes" : "no");
    return arrived && newestLast && unanswered == 0;
}

bool runHttp(const std::string& program, int songs)
{
    std::printf("-- PlayoutInput=http: POST /api/input with the token\n");
    Arrivals arrivals;
    tv::test::ShoutcastFixture::Options options;
    options.password = "pass";
    tv::test::ShoutcastFixture server(options);
    server.setRequestObserver([&arrivals](const std::string& line) { arrivals.record(line); });
    const int port = freePort();
    const Run run =
        startOn(program, server.port(), "PlayoutInput=http\nListenAddress=127.0.0.1:" + std::to_string(port) + "\n");

    // The first push the program answers starts its first run.
    const Clock::time_point started = Clock::now();
    bool listening = false;
    while (!listening && Clock::now() - started < kArrivalLimit) {
        listening = push(port, 0) == 204;
        if (!listening)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    bool ok = listening && arrivals.waitFor(0);
    if (!ok)
        std::cerr << "the program took no push or published nothing within 30 s\n";
    else {
        ok = measureLatency("push", arrivals, 1, songs, [port](int song) {
            if (push(port, song) != 204)
                std::cerr << "push of song " << song << " not answered 204\n";
        });
        // A playout that pushes back to back, then several at once.
        ok &= measureBurst(arrivals, port, run.pid, 1 + songs, 1);
        ok &= measureBurst(arrivals, port, run.pid, 1 + songs + kBurstPushes, 8);
    }
    finish(run);
    return ok;
}

bool runRivendell(const std::string& program, int songs)
{
    std::printf("-- PlayoutInput=rivendell: an update of the PAD service\n");
    PadService pad(PAD_SERVICE);
    if (pad.port() == 0) {
        std::cerr << "the PAD service stand-in did not start\n";
        return false;
    }
    Arrivals arrivals;
    tv::test::ShoutcastFixture::Options options;
    options.password = "pass";
    tv::test::ShoutcastFixture server(options);
    server.setRequestObserver([&arrivals](const std::string& line) { arrivals.record(line); });
    // The service sends its latest update to a client that connects: the program's first run.
    pad.play(0);
    const Run run = startOn(program, server.port(),
                            "PlayoutInput=rivendell\nRivendellAddress=127.0.0.1:" + std::to_string(pad.port()) + "\n");
    bool ok = arrivals.waitFor(0).has_value();
    if (!ok)
        std::cerr << "the program published nothing within 30 s\n";
    else
        ok = measureLatency("PAD service update", arrivals, 1, songs, [&pad](int song) { pad.play(song); });
    finish(run);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const int songs = argc > 1 ? std::atoi(argv[1]) : kDefaultSongs;
    const std::string program = argc > 2 ? argv[2] : TRACKVANE_PROGRAM;
    if (songs < 1) {
        std::cerr << "at least 1 song\n";
        return 2;
    }
    const pid_t tray = std::getenv("DISPLAY") != nullptr ? startTray() : -1;
    bool ok = runHttp(program, songs);
    ok &= runRivendell(program, songs);
    if (tray > 0)
        stop(tray);
    return ok ? 0 : 1;
}
