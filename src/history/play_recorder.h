#pragma once

#include "shell/job_runner.h"
#include "history/history_store.h"
#include "history/pending_plays.h"
#include "history/play_journal.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "shell/activity_log.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tv::history {

// A play as its source tells of it: artist, title and categories as the log spells them, the time its line
// gives, where the line stands (none for a play of no log), and what a playout system tells besides.
struct PlaySeen {
    std::string artist;
    std::string title;
    std::string categories;
    std::optional<platform::LocalDateTime> lineTime{};
    // The log and the day it was kept for, the line's first byte there and a hash of its bytes.
    std::string log{};
    std::optional<std::int64_t> lineOffset{};
    std::uint64_t lineHash = 0;
    std::string album{};
    std::string label{};
    std::string isrc{};
    std::optional<std::int64_t> lengthMs{};
};

// Keeps the history of the plays as the window sees them, on the window's thread, without ever waiting for the
// store: each change of a play is handed to the job runner, which writes it there (every store call is
// bounded, but may take up to its time-out). A change is handed on at once, or at the next tick when a write is
// still on its way, so a play is written within a second of being seen. While the store cannot be written,
// plays wait in memory (at most kMostWaiting) and the store is tried again every kRetryMs; the failure and the
// recovery are told once each in the activity log. What still waits when the program ends goes to the journal,
// which the next start writes first. Every write of a play carries its id, so a write that is repeated (its
// answer lost with the connection) keeps the play once; a play of a log has the same id in every run, so a run
// that sees a line another run kept adds nothing.
class PlayRecorder final {
public:
    using PlayId = std::string;

    static constexpr std::size_t kMostWaiting = 10'000;
    static constexpr std::size_t kMostPerWrite = 500;
    static constexpr int kTickMs = 500;
    static constexpr std::int64_t kRetryMs = 5'000;
    static constexpr std::int64_t kRetentionEveryMs = 24 * 3600 * 1000;

    // How the run came to know of a play.
    enum class Seen {
        // It began now.
        Beginning,
        // It was playing when the run began to watch: it began when its line says.
        Playing,
        // It was written while nothing watched and is over: it began when its line says, nothing was sent for
        // it, and it is kept only when no later line of its log is.
        Late,
    };

    // The store must outlive the recorder, which waits for its own jobs on `runner` when it goes. `station`
    // tells one station's plays from another's that share a database; `journal` (may be null) keeps the plays
    // that wait when the program ends, and gives back those of the run before.
    PlayRecorder(HistoryStore& store, JobRunner& runner, const platform::Clock& clock,
                 std::unique_ptr<platform::Timer> timer, ActivityLog& log, std::string station = "",
                 PlayJournal* journal = nullptr);
    ~PlayRecorder();
    PlayRecorder(const PlayRecorder&) = delete;
    PlayRecorder& operator=(const PlayRecorder&) = delete;

    // A new play; the one before it ends where it begins. `published`: the text that went out for it.
    PlayId playBegan(const PlaySeen& play, const std::string& published, Seen seen = Seen::Beginning);
    // The play playing ends (a text that is no play took its place); nothing when none plays.
    void playEnded();
    // A count read during the play playing now; counts read between plays belong to none.
    void listenersRead(int row, int listeners);
    void serviceListenersRead(int listeners);
    // What publishing a play gave, and what the album-art lookup knew of it: the play may have ended since.
    void targetOutcome(const PlayId& play, const std::string& target, bool published, const std::string& detail);
    // Fills only the facts the play lacks: what its source told, or an earlier lookup found, stays.
    void albumInfoFound(const PlayId& play, const std::string& album, const std::string& label,
                        const std::string& isrc);

    // "HistoryDays": plays that began more than `days` days before today are removed once a day; 0 keeps all.
    void keepDays(int days);

    // Writes what waits and returns when the store has answered, unless the store is failing.
    void writeWaiting();

    // For the end of the program: writes what waits and returns when the store has answered; what the store
    // did not take goes to the journal. True when nothing was left waiting.
    bool finish();

    std::size_t waiting() const { return m_pending.size(); }

private:
    struct Job;

    PlayRecord* find(const PlayId& id);
    void changed(const PlayRecord& play);
    void endCurrent(std::int64_t atUtcMs);
    PlayStart startOf(const PlaySeen& play, Seen seen) const;
    PlayId idOf(const PlaySeen& play);
    std::string masked(const std::string& text) const;
    void pump();
    bool startJob();
    void post(std::shared_ptr<Job> job);
    void collect();
    void succeeded(const Job& job);
    void failed(const std::string& error);
    std::string randomHex();

    HistoryStore& m_store;
    JobRunner& m_runner;
    const platform::Clock& m_clock;
    std::unique_ptr<platform::Timer> m_timer;
    ActivityLog& m_log;
    std::string m_station;
    PlayJournal* m_journal;
    std::mt19937_64 m_random;
    std::string m_writer;

    std::optional<PlayRecord> m_current;
    // Plays that ended lately, for outcomes and album facts that come after the next play began.
    std::deque<PlayRecord> m_recent;
    PendingPlays m_pending{kMostWaiting};

    std::shared_ptr<Job> m_inFlight;
    std::int64_t m_retryAtMs = 0;
    bool m_failing = false;
    std::uint64_t m_lost = 0;
    int m_keepDays = 0;
    std::optional<std::int64_t> m_nextRetentionMs;
};

} // namespace tv::history
