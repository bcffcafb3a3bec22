// Peak memory and time of reading a played log whose lines are hostile or
// huge. Each case runs in a child process of its own, so that memory one case
// freed cannot hide what the next one takes; the figure is the growth of the
// child's peak resident memory over what it held before the call.
#include "playlog/played_log_reader.h"
#include "main_window/window_parts.h"
#include "playlog/song_rules.h"

#include "fake_platform.h"
#include "temp_folder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace tv;

constexpr std::size_t kMiB = 1u << 20;

// A field of /proc/self/status in bytes ("VmRSS:", "VmHWM:").
std::size_t statusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    std::size_t kilobytes = 0;
    while (status >> key) {
        if (key == field && status >> kilobytes)
            return kilobytes * 1024;
        status.ignore(4096, '\n');
    }
    return 0;
}

struct Case {
    const char* name;
    // Writes the log a piece at a time, so the parent holds none of it.
    std::function<void(std::ofstream&)> write;
};

void writeRepeated(std::ofstream& out, const std::string& piece, std::size_t total)
{
    for (std::size_t written = 0; written < total; written += piece.size())
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
}

void measure(const Case& c)
{
    test::TempFolder program;
    test::TempFolder cartwell;
    std::filesystem::create_directories(cartwell / "logs");
    const std::filesystem::path log = cartwell / "logs/12.mlog";
    {
        std::ofstream out(log, std::ios::binary);
        c.write(out);
    }
    const std::size_t fileBytes = std::filesystem::file_size(log);

    std::fflush(stdout); // the child must not print what the parent buffered
    const pid_t child = fork();
    if (child == 0) {
        test::FakePlatform fake;
        WindowParts parts{fake.services, fake.windowDialogs, program.path()};
        SongRules& rules = parts.rules;
        PlayedLogReader& reader = parts.reader;
        rules.LoadCategories();
        rules.setProperCase(true);
        reader.setCartwellPath(cartwell.path().string());

        const std::size_t before = statusBytes("VmRSS:");
        std::vector<std::string> recent;
        const auto start = std::chrono::steady_clock::now();
        const std::string text = reader.LatestInfo(&recent);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const std::size_t peak = statusBytes("VmHWM:") - before;

        const double goal = 3.0 * static_cast<double>(fileBytes) + 30.0 * kMiB;
        std::printf("%-28s file %7.1f MiB  peak +%7.1f MiB (%.2f x file)  %8.1f ms  goal 3 x file + 30 MiB: %s  "
                    "[%zu bytes of text, %zu recent]\n",
                    c.name, static_cast<double>(fileBytes) / kMiB, static_cast<double>(peak) / kMiB,
                    static_cast<double>(peak) / static_cast<double>(fileBytes),
                    std::chrono::duration<double, std::milli>(elapsed).count(),
                    static_cast<double>(peak) < goal ? "met" : "MISSED", text.size(), recent.size());
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        std::printf("%-28s the child did not end normally\n", c.name);
}

} // namespace

int main()
{
    const std::vector<Case> cases{
        {"10 MB line of TABs", [](std::ofstream& out) { writeRepeated(out, std::string(4096, '\t'), 10 * kMiB); }},
        {"10 MB line of \"/\"", [](std::ofstream& out) { writeRepeated(out, std::string(4096, '/'), 10 * kMiB); }},
        {"10 MB category path",
         [](std::ofstream& out) {
             out << "x\tx\tArtist\tSong\t";
             writeRepeated(out, std::string(4096, '/'), 10 * kMiB);
         }},
        {"10 MB artist",
         [](std::ofstream& out) {
             out << "x\tx\t";
             writeRepeated(out, std::string(4096, 'a'), 10 * kMiB);
             out << "\tSong\tMUSIC/POP\r\n";
         }},
        {"100 MB of ordinary lines",
         [](std::ofstream& out) {
             writeRepeated(out, "12:00:00\t1\tThe Artist\tThe Song Title\t180\tMUSIC/POP\r\n", 100 * kMiB);
         }},
    };
    std::printf("LatestInfo on hostile and huge played logs (proper case on, 20 recent items)\n");
    for (const Case& c : cases)
        measure(c);
    return 0;
}
