#include "history/play_recorder.h"

#include "shell/date_text.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace tv::history {
namespace {

constexpr std::size_t kMostRecent = 8;

} // namespace

// One call to the store, made on the runner's thread; `done` hands the outcome back to the window's thread.
struct PlayRecorder::Job {
    std::vector<PendingPlays::Entry> entries;
    std::optional<Day> removeBefore;
    std::string error;
    std::uint64_t removed = 0;
    std::atomic<bool> done{false};
};

PlayRecorder::PlayRecorder(HistoryStore& store, JobRunner& runner, const platform::Clock& clock,
                           std::unique_ptr<platform::Timer> timer, ActivityLog& log, std::string station,
                           PlayJournal* journal)
    : m_store(store), m_runner(runner), m_clock(clock), m_timer(std::move(timer)), m_log(log),
      m_station(std::move(station)), m_journal(journal), m_random(std::random_device{}()), m_writer(randomHex())
{
    if (m_journal != nullptr)
        for (const PlayRecord& play : m_journal->take())
            m_pending.put(play);
    m_timer->setTickHandler([this] { pump(); });
    m_timer->setInterval(kTickMs);
    m_timer->setEnabled(true);
    pump();
}

PlayRecorder::~PlayRecorder()
{
    m_runner.drain();
}

std::string PlayRecorder::randomHex()
{
    char id[33];
    std::snprintf(id, sizeof id, "%016llx%016llx", static_cast<unsigned long long>(m_random()),
                  static_cast<unsigned long long>(m_random()));
    return id;
}

PlayRecorder::PlayId PlayRecorder::idOf(const PlaySeen& play)
{
    if (play.log.empty() || !play.lineOffset)
        return randomHex();
    // The station, the log and the line's place and bytes, hashed twice over (FNV-1a from two starts): the
    // same in every run and on every platform.
    const std::string place = m_station + '\0' + play.log + '\0' + std::to_string(*play.lineOffset) + '\0' +
                              std::to_string(play.lineHash);
    std::uint64_t hashes[2] = {0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL};
    for (std::uint64_t& hash : hashes)
        for (const char c : place) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3ULL;
        }
    char id[33];
    std::snprintf(id, sizeof id, "%016llx%016llx", static_cast<unsigned long long>(hashes[0]),
                  static_cast<unsigned long long>(hashes[1]));
    return id;
}

std::string PlayRecorder::masked(const std::string& text) const
{
    return m_log.secrets().masked(text);
}

PlayStart PlayRecorder::startOf(const PlaySeen& play, Seen seen) const
{
    const platform::WallTime now = m_clock.wallNow();
    if (seen == Seen::Beginning || !play.lineTime)
        return startAt(now);
    // The line's local time, taken at the offset from UTC of now; never after now.
    const std::int64_t nowLocalMs = now.utcMs + now.utcOffsetMinutes * 60'000LL;
    const std::int64_t lineLocalMs = secondsSinceEpoch(*play.lineTime) * 1000;
    if (lineLocalMs >= nowLocalMs)
        return startAt(now);
    return startAt({now.utcMs - (nowLocalMs - lineLocalMs), now.utcOffsetMinutes});
}

PlayRecorder::PlayId PlayRecorder::playBegan(const PlaySeen& seen, const std::string& published, Seen how)
{
    PlayRecord play;
    play.id = idOf(seen);
    play.start = startOf(seen, how);
    endCurrent(play.start.utcMs);
    play.artist = masked(seen.artist);
    play.title = masked(seen.title);
    play.categories = masked(seen.categories);
    play.published = masked(published);
    play.album = masked(seen.album);
    play.label = masked(seen.label);
    play.isrc = masked(seen.isrc);
    play.lengthMs = seen.lengthMs;
    play.log = seen.log;
    play.lineOffset = seen.lineOffset;
    play.writer = m_writer;
    play.caughtUp = how == Seen::Late;
    m_current = std::move(play);
    changed(*m_current);
    return m_current->id;
}

void PlayRecorder::playEnded()
{
    endCurrent(m_clock.wallNow().utcMs);
    pump();
}

void PlayRecorder::endCurrent(std::int64_t atUtcMs)
{
    if (!m_current)
        return;
    m_current->durationSeconds = std::max<std::int64_t>(0, (atUtcMs - m_current->start.utcMs + 500) / 1000);
    changed(*m_current);
    m_recent.push_back(std::move(*m_current));
    m_current.reset();
    if (m_recent.size() > kMostRecent)
        m_recent.pop_front();
}

PlayRecord* PlayRecorder::find(const PlayId& id)
{
    if (m_current && m_current->id == id)
        return &*m_current;
    const auto found = std::find_if(m_recent.begin(), m_recent.end(),
                                    [&id](const PlayRecord& play) { return play.id == id; });
    return found == m_recent.end() ? nullptr : &*found;
}

void PlayRecorder::listenersRead(int row, int listeners)
{
    if (!m_current || listeners < 0)
        return;
    auto& rows = m_current->listeners;
    const auto found = std::find_if(rows.begin(), rows.end(), [row](const StreamListeners& r) { return r.row == row; });
    if (found == rows.end())
        rows.push_back({row, listeners, listeners});
    else if (listeners > found->highest)
        found->highest = listeners;
    else
        return;
    changed(*m_current);
}

void PlayRecorder::serviceListenersRead(int listeners)
{
    if (!m_current || listeners < 0 || m_current->serviceListeners >= listeners)
        return;
    m_current->serviceListeners = listeners;
    changed(*m_current);
}

void PlayRecorder::targetOutcome(const PlayId& id, const std::string& target, bool published,
                                 const std::string& detail)
{
    PlayRecord* play = find(id);
    if (play == nullptr)
        return;
    const TargetOutcome outcome{target, published, masked(detail)};
    auto& outcomes = play->outcomes;
    const auto found = std::find_if(outcomes.begin(), outcomes.end(),
                                    [&target](const TargetOutcome& o) { return o.target == target; });
    if (found == outcomes.end())
        outcomes.push_back(outcome);
    else
        *found = outcome;
    changed(*play);
}

void PlayRecorder::albumInfoFound(const PlayId& id, const std::string& album, const std::string& label,
                                  const std::string& isrc)
{
    PlayRecord* play = find(id);
    if (play == nullptr)
        return;
    // What the playout told is the station's own record of the play, a lookup only a match by its text: a
    // lookup that knows less, or otherwise, takes nothing away.
    bool learned = false;
    for (const auto& [field, value] : {std::pair{&play->album, &album}, {&play->label, &label}, {&play->isrc, &isrc}})
        if (std::string text = masked(*value); !text.empty() && field->empty()) {
            *field = std::move(text);
            learned = true;
        }
    if (learned)
        changed(*play);
}

void PlayRecorder::keepDays(int days)
{
    m_keepDays = std::max(0, days);
    m_nextRetentionMs.reset();
    pump();
}

void PlayRecorder::changed(const PlayRecord& play)
{
    if (!m_pending.put(play) && ++m_lost == 1)
        m_log.LogActivity("The play history keeps no more than " + std::to_string(kMostWaiting) +
                          " plays waiting: the oldest are dropped until it can be written again.");
    pump();
}

void PlayRecorder::pump()
{
    collect();
    // A runner that ran the job at once has its outcome ready.
    while (!m_inFlight && startJob())
        collect();
}

bool PlayRecorder::startJob()
{
    const std::int64_t now = m_clock.monotonicMs();
    if (now < m_retryAtMs)
        return false;
    auto job = std::make_shared<Job>();
    if (!m_pending.empty()) {
        job->entries = m_pending.batch(kMostPerWrite);
    } else if (m_keepDays > 0 && (!m_nextRetentionMs || now >= *m_nextRetentionMs)) {
        job->removeBefore = Day{std::chrono::sys_days{dayOf(m_clock.localNow())} - std::chrono::days{m_keepDays}};
    } else {
        return false;
    }
    post(std::move(job));
    return true;
}

void PlayRecorder::post(std::shared_ptr<Job> job)
{
    m_inFlight = job;
    m_runner.post([job = std::move(job), &store = m_store] {
        try {
            if (job->removeBefore) {
                job->removed = store.removeBefore(*job->removeBefore);
            } else {
                std::vector<PlayRecord> plays;
                for (const PendingPlays::Entry& entry : job->entries)
                    plays.push_back(entry.play);
                store.write(plays);
            }
        } catch (const std::exception& e) {
            job->error = *e.what() != '\0' ? e.what() : "an unknown failure";
        }
        job->done.store(true, std::memory_order_release);
    });
}

void PlayRecorder::collect()
{
    if (!m_inFlight || !m_inFlight->done.load(std::memory_order_acquire))
        return;
    const std::shared_ptr<Job> job = std::move(m_inFlight);
    if (job->error.empty())
        succeeded(*job);
    else
        failed(job->error);
}

void PlayRecorder::succeeded(const Job& job)
{
    m_pending.written(job.entries);
    if (m_pending.empty() && m_journal != nullptr)
        m_journal->written();
    if (job.removeBefore) {
        m_nextRetentionMs = m_clock.monotonicMs() + kRetentionEveryMs;
        if (job.removed > 0)
            m_log.LogActivity("The play history removed " + std::to_string(job.removed) + " plays older than " +
                              std::to_string(m_keepDays) + " days.");
    }
    if (!m_failing)
        return;
    m_failing = false;
    m_log.LogActivity("The play history is written again" +
                      (m_lost > 0 ? "; " + std::to_string(m_lost) + " plays that waited were dropped." : "."));
    m_lost = 0;
}

void PlayRecorder::failed(const std::string& error)
{
    m_retryAtMs = m_clock.monotonicMs() + kRetryMs;
    if (m_failing)
        return;
    m_failing = true;
    m_log.LogActivity("The play history cannot be written (" + error +
                      "); plays wait in memory and are written when it can be again.");
}

void PlayRecorder::writeWaiting()
{
    m_runner.drain();
    collect();
    // A store that is failing is not waited for again.
    while (!m_failing && !m_pending.empty()) {
        auto job = std::make_shared<Job>();
        job->entries = m_pending.batch(kMostPerWrite);
        post(std::move(job));
        m_runner.drain();
        collect();
    }
}

bool PlayRecorder::finish()
{
    writeWaiting();
    if (m_pending.empty())
        return true;
    const std::vector<PendingPlays::Entry> entries = m_pending.batch(m_pending.size());
    std::vector<PlayRecord> waiting;
    for (const PendingPlays::Entry& entry : entries)
        waiting.push_back(entry.play);
    const std::string kept = m_journal == nullptr ? "there is no journal" : m_journal->keep(waiting);
    if (kept.empty()) {
        // They are the journal's now: the next start writes them.
        m_pending.written(entries);
        m_log.LogActivity("The play history could not be written: " + std::to_string(waiting.size()) +
                          " plays wait in the journal for the next start.");
    } else {
        m_log.LogActivity("The play history could not be written, nor the journal (" + kept + "): " +
                          std::to_string(waiting.size()) + " plays are lost.");
    }
    return false;
}

} // namespace tv::history
