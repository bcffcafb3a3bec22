#pragma once

#include "fake_platform.h"
#include "log_recorder.h"
#include "main_window/main_window.h"
#include "temp_folder.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tv::test {

// The update cycle of the main window on the fake platform, started as the
// window starts (its settings loaded, the scheduler ticking, no run yet) with
// neither update mode on: four streaming servers (scripted peers on
// 127.0.0.1:8000..8003) and a played log in a temporary playout folder.
class UpdateCycle final {
public:
    static constexpr int kFirstPort = 8000;
    static constexpr const char* kHost = "127.0.0.1";

    explicit UpdateCycle(platform::LocalDateTime start = {2026, 12, 12, 21, 0, 0});
    UpdateCycle(const UpdateCycle&) = delete;
    UpdateCycle& operator=(const UpdateCycle&) = delete;

    // A played item appended to the log of `day` (today when 0).
    void appendItem(const std::string& artist, const std::string& title, const std::string& categories = "MUSIC/POP",
                    int day = 0);
    std::filesystem::path logPath(int day = 0) const;

    // One update run, and the servers' answers to it: true when it went out
    // and every active server took its song.
    bool run(const std::string& customText = "", int serverIndex = -1);
    // Lets the publishing stages and the servers' turns run to their end, after a command or a check.
    void settle()
    {
        runner.waitForStages();
        runner.waitForServers();
    }
    // Ticks server i's check box.
    void activate(int i);
    // Queues server i's answers to one song update of `song`: the update's
    // acknowledgement, then a status page showing the song. `delayMs` holds
    // the acknowledgement back, so a run can be caught in the middle.
    void expectPublish(int i, const std::string& song, int delayMs = 1);
    // The songs server i was sent, decoded, in order.
    std::vector<std::string> songsSentTo(int i) const;
    // All songs sent, to any server.
    std::size_t publishCount() const;

    static std::string statusPage(const std::string& song);

    FakePlatform platform;
    TempFolder folder;
    MainWindow mainWindow;
    WindowParts& parts;
    WindowContext& window;
    SongRules& rules;
    PlayedLogReader& reader;
    StreamingServers& servers;
    UpdateRunner& runner;
    UpdateScheduler& scheduler;
    ManualUpdates& manual;
    std::array<ScriptedPeer, kServerCount> streams;
    // Every activity-log message, in order, and when each was written.
    LogRecorder logged;
    std::vector<std::int64_t> lineTimes;
};

} // namespace tv::test
