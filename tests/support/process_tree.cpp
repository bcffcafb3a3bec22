#include "process_tree.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace tv::test {
namespace {

struct Process {
    pid_t pid = 0;
    pid_t parent = 0;
    bool zombie = false;
};

std::string readProcFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // The /proc file of a process that ends meanwhile fails its read (ESRCH),
    // which libstdc++ throws from the stream buffer: that process is gone.
    try {
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    } catch (const std::ios_base::failure&) {
        return {};
    }
}

std::vector<Process> descendants(pid_t root)
{
    std::vector<Process> all;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "pid (comm) state ppid ...": comm may hold spaces and parentheses.
        const std::string stat = readProcFile(entry.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size())
            continue;
        all.push_back({static_cast<pid_t>(std::atoi(name.c_str())),
            static_cast<pid_t>(std::atoi(stat.c_str() + close + 4)), stat[close + 2] == 'Z'});
    }
    std::vector<Process> found;
    std::vector<pid_t> level{root};
    while (!level.empty()) {
        std::vector<pid_t> next;
        for (const auto& process : all) {
            if (std::find(level.begin(), level.end(), process.parent) != level.end()) {
                found.push_back(process);
                next.push_back(process.pid);
            }
        }
        level = std::move(next);
    }
    return found;
}

} // namespace

void endDescendants(pid_t root, std::chrono::milliseconds limit)
{
    for (const auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
        const std::vector<Process> below = descendants(root);
        if (below.empty())
            return;
        for (const auto& process : below) {
            const bool hasLiveChild = std::any_of(below.begin(), below.end(),
                [&](const Process& other) { return other.parent == process.pid && !other.zombie; });
            if (!process.zombie && !hasLiveChild)
                ::kill(process.pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void signalDescendants(pid_t root, int signal)
{
    for (const auto& process : descendants(root))
        if (!process.zombie)
            ::kill(process.pid, signal);
}

} // namespace tv::test
