// Runs the real program against a streaming-server stand-in on loopback and
// measures, in wall time: from program start to the first song update at the
// server; from appending a line to the played log to its song update arriving
// (median and 95th percentile over 20 songs); and the CPU time and resident
// memory of the idle program over 60 seconds with its window shown, then, on
// an X display (bench/run gives it a private one, with a tray), 60 seconds
// hidden to the tray by its close box.
#include "shoutcast_fixture.h"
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
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kSongs = 20;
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

// CPU seconds of all the threads of a process, from the scheduler's own
// nanosecond count (the tick-based figures of /proc/<pid>/stat are too coarse
// for an idle minute).
double cpuSeconds(pid_t pid)
{
    double seconds = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        long long onCpuNs = 0;
        if (schedstat >> onCpuNs)
            seconds += static_cast<double>(onCpuNs) / 1e9;
    }
    return seconds;
}

long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

void measureIdle(const char* state, pid_t pid)
{
    const double cpuBefore = cpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
    const double cpuAfter = cpuSeconds(pid);
    std::printf("idle, %s, over %d s: CPU %.3f s (%.3f%%), resident memory %ld KiB\n", state, kIdleSeconds,
                cpuAfter - cpuBefore, 100.0 * (cpuAfter - cpuBefore) / kIdleSeconds, residentKiB(pid));
}

// A tray for the program to hide to, on the X display.
pid_t startTray()
{
    const pid_t tray = fork();
    if (tray == 0) {
        execlp("trayer", "trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "100",
               "--height", "24", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return tray;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string program = argc > 1 ? argv[1] : TRACKVANE_PROGRAM;
    const fs::path folder = fs::temp_directory_path() / ("trackvane-bench-" + std::to_string(getpid()));
    const fs::path logs = folder / "cartwell" / "logs";
    fs::create_directories(logs);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace); // also the runtime folder Qt wants
    fs::create_directories(folder / "program");
    // The program folder of the build, with the icons the window shows.
    fs::copy(fs::path(program).parent_path() / "icons", folder / "program" / "icons", fs::copy_options::recursive);
    const std::time_t now = std::time(nullptr);
    const fs::path log = logs / (std::to_string(std::localtime(&now)->tm_mday) + ".mlog");
    appendPlayed(log, "Bench", "Song 0");

    Arrivals arrivals;
    tv::test::ShoutcastFixture::Options options;
    options.password = "pass";
    tv::test::ShoutcastFixture server(options);
    server.setRequestObserver([&arrivals](const std::string& line) { arrivals.record(line); });

    const fs::path settings = folder / "trackvane.ini";
    std::ofstream(settings) << "[Settings]\nServer0=http://127.0.0.1:" << server.port()
                            << "\nServerActive0=1\nAutoUpdate=1\nProperCase=False\nCartwellPath="
                            << (folder / "cartwell").string() << "\n";

    const bool onX = std::getenv("DISPLAY") != nullptr;
    const pid_t tray = onX ? startTray() : -1;
    const Clock::time_point started = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", onX ? "xcb" : "offscreen", 1);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 0);
        // The run's password stays out of the desktop's own credential store.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/trackvane-bench-bus", 1);
        const std::string settingsArg = settings.string();
        const std::string folderArg = (folder / "program").string();
        execl(program.c_str(), program.c_str(), "--settings-file", settingsArg.c_str(), "--program-folder",
              folderArg.c_str(), static_cast<char*>(nullptr));
        std::perror("exec");
        _exit(127);
    }

    int status = 0;
    Clock::time_point firstPublish;
    if (!arrivals.waitFor(0, "Song%200", firstPublish, std::chrono::seconds(30))) {
        std::cerr << "the program published nothing within 30 s\n";
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return 1;
    }
    std::printf("start to first publish: %.1f ms\n", milliseconds(firstPublish - started));

    std::vector<double> latencies;
    for (int i = 1; i <= kSongs; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        const std::size_t before = arrivals.count();
        const std::string title = "Song " + std::to_string(i);
        const Clock::time_point appended = Clock::now();
        appendPlayed(log, "Bench", title);
        Clock::time_point arrived;
        if (!arrivals.waitFor(before, "Song%20" + std::to_string(i) + " ", arrived, std::chrono::seconds(10))) {
            std::cerr << "song " << i << " did not arrive within 10 s\n";
            continue;
        }
        latencies.push_back(milliseconds(arrived - appended));
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        const auto at = [&](double q) {
            return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(q * latencies.size()))];
        };
        std::printf("append to song update (%zu songs): median %.1f ms, 95th percentile %.1f ms, max %.1f ms\n",
                    latencies.size(), at(0.5), at(0.95), latencies.back());
    }

    measureIdle("window shown", pid);
    if (onX) {
        const std::vector<std::uint32_t> shown = tv::test::x::shownWindowsOf(pid);
        for (const std::uint32_t window : shown)
            tv::test::x::pressCloseBox(window);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        if (shown.empty() || !tv::test::x::shownWindowsOf(pid).empty())
            std::cerr << "the window did not hide to the tray\n";
        else
            measureIdle("window hidden to the tray", pid);
    }

    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    if (tray > 0) {
        kill(tray, SIGTERM);
        waitpid(tray, &status, 0);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return latencies.size() == static_cast<std::size_t>(kSongs) ? 0 : 1;
}
