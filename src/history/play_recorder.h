#pragma once

#include "history/background_runner.h"
#include "history/history_store.h"
#include "history/pending_plays.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "shell/activity_log.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace tv::history {

// Keeps the history of the plays as the window sees them, on the window's thread, without ever waiting for the
// store: each change of a play is handed to the background runner, which writes it there (the store may block
// on a lock or a silent server for seconds). A change is handed on at once, or at the next tick when a write is
// still on its way, so a play is written within a second of being seen. While the store cannot be written,
// plays wait in memory (at most kMostWaiting) and the store is tried again every kRetryMs; the failure and the
// recovery are told once each in the activity log. Every write of a play carries its id, so a write that is
// repeated (its answer lost with the connection) keeps the play once.
class PlayRecorder final {
public:
    using PlayId = std::string;

    static constexpr std::size_t kMostWaiting = 10'000;
    static constexpr std::size_t kMostPerWrite = 500;
    static constexpr int kTickMs = 500;
    static constexpr std::int64_t kRetryMs = 5'000;
    static constexpr std::int64_t kRetentionEveryMs = 24 * 3600 * 1000;

    // The store must outlive the recorder, which waits for its own jobs on `runner` when it goes.
    PlayRecorder(HistoryStore& store, BackgroundRunner& runner, const platform::Clock& clock,
                 std::unique_ptr<platform::Timer> timer, ActivityLog& log);
    ~PlayRecorder();
    PlayRecorder(const PlayRecorder&) = delete;
    PlayRecorder& operator=(const PlayRecorder&) = delete;

    // A new play, starting now; the one before it ends here.
    PlayId playBegan(const std::string& artist, const std::string& title, const std::string& categories,
                     const std::string& published);
    // The play playing ends (a text that is no play took its place); nothing when none plays.
    void playEnded();
    // A count read during the play playing now; counts read between plays belong to none.
    void listenersRead(int row, int listeners);
    void serviceListenersRead(int listeners);
    // What publishing a play gave, and what the album-art lookup knew of it: the play may have ended since.
    void targetOutcome(const PlayId& play, const std::string& target, bool published, const std::string& detail);
    void albumInfoFound(const PlayId& play, const std::string& album, const std::string& label,
                        const std::string& isrc);

    // "HistoryDays": plays that began more than `days` days before today are removed once a day; 0 keeps all.
    void keepDays(int days);

    // For the end of the program: writes what waits and returns when the store has answered.
    void finish();

    std::size_t waiting() const { return m_pending.size(); }

private:
    struct Job;

    PlayRecord* find(const PlayId& id);
    void changed(const PlayRecord& play);
    void endCurrent();
    void pump();
    bool startJob();
    void post(std::shared_ptr<Job> job);
    void collect();
    void succeeded(const Job& job);
    void failed(const std::string& error);
    PlayId newId();

    HistoryStore& m_store;
    BackgroundRunner& m_runner;
    const platform::Clock& m_clock;
    std::unique_ptr<platform::Timer> m_timer;
    ActivityLog& m_log;

    std::optional<PlayRecord> m_current;
    std::int64_t m_currentStartMs = 0;
    // Plays that ended lately, for outcomes and album facts that come after the next play began.
    std::deque<PlayRecord> m_recent;
    PendingPlays m_pending{kMostWaiting};

    std::shared_ptr<Job> m_inFlight;
    std::int64_t m_retryAtMs = 0;
    bool m_failing = false;
    std::uint64_t m_lost = 0;
    int m_keepDays = 0;
    std::optional<std::int64_t> m_nextRetentionMs;
    std::mt19937_64 m_random;
};

} // namespace tv::history
