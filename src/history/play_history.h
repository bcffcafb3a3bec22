#pragma once

#include "shell/job_thread.h"
#include "history/history_store.h"
#include "history/play_recorder.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "shell/activity_log.h"
#include "shell/settings.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace tv::history {

// The running program's play history: the store the settings name, the thread that writes it, the recorder,
// which removes the plays older than "HistoryDays" once a day from the start on, and the journal in the program
// folder, which keeps what still waits when the program ends and hands it to the next start. A
// "HistoryDatabase" the program cannot use is told in the activity log when the first play waits, and the plays
// wait as they do while any store cannot be written.
class PlayHistory final {
public:
    PlayHistory(const Settings& settings, const std::filesystem::path& programFolder, const platform::Clock& clock,
                std::unique_ptr<platform::Timer> timer, ActivityLog& log);
    // Writes what waits, as finish() does.
    ~PlayHistory();
    PlayHistory(const PlayHistory&) = delete;
    PlayHistory& operator=(const PlayHistory&) = delete;

    PlayRecorder& recorder() { return m_recorder; }
    // Its own files, which no export may replace (see historyFiles).
    const std::vector<std::filesystem::path>& files() const { return m_files; }

    // Runs `use` on the thread that writes the store, after the plays waiting in memory are written (unless the
    // store is failing), and returns when it has run: a reader sees every play the store can take. HistoryError and other failures reach the caller.
    void withStore(const std::function<void(HistoryStore& store)>& use);

    // For the end of the program: writes what waits and returns when the store has answered; what it did not
    // take waits in the journal. True when nothing waits.
    bool finish() { return m_recorder.finish(); }

private:
    std::vector<std::filesystem::path> m_files;
    std::unique_ptr<HistoryStore> m_store;
    JobThread m_runner;
    PlayJournal m_journal;
    PlayRecorder m_recorder;
};

} // namespace tv::history
