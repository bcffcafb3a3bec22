#include "history/play_recorder.h"

#include "history/utc_offset.h"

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

PlayRecorder::PlayRecorder(HistoryStore& store, BackgroundRunner& runner, const platform::Clock& clock,
                           std::unique_ptr<platform::Timer> timer, ActivityLog& log)
    : m_store(store), m_runner(runner), m_clock(clock), m_timer(std::move(timer)), m_log(log),
      m_random(std::random_device{}())
{
    m_timer->setTickHandler([this] { pump(); });
    m_timer->setInterval(kTickMs);
    m_timer->setEnabled(true);
}

PlayRecorder::~PlayRecorder()
{
    m_runner.drain();
}

PlayRecorder::PlayId PlayRecorder::newId()
{
    char id[33];
    std::snprintf(id, sizeof id, "%016llx%016llx", static_cast<unsigned long long>(m_random()),
                  static_cast<unsigned long long>(m_random()));
    return id;
}

PlayRecorder::PlayId PlayRecorder::playBegan(const std::string& artist, const std::string& title,
                                             const std::string& categories, const std::string& published)
{
    endCurrent();
    PlayRecord play;
    play.id = newId();
    const platform::LocalDateTime now = m_clock.localNow();
    play.start = {now, utcOffsetMinutes(now)};
    play.artist = artist;
    play.title = title;
    play.categories = categories;
    play.published = published;
    m_current = std::move(play);
    m_currentStartMs = m_clock.monotonicMs();
    changed(*m_current);
    return m_current->id;
}

void PlayRecorder::playEnded()
{
    endCurrent();
    pump();
}

void PlayRecorder::endCurrent()
{
    if (!m_current)
        return;
    m_current->durationSeconds = std::max<std::int64_t>(0, (m_clock.monotonicMs() - m_currentStartMs + 500) / 1000);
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
    const TargetOutcome outcome{target, published, detail};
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
    // A later lookup that knows less takes nothing away; one that knows the same writes nothing.
    bool learned = false;
    for (const auto& [field, value] : {std::pair{&play->album, &album}, {&play->label, &label}, {&play->isrc, &isrc}})
        if (!value->empty() && *field != *value) {
            *field = *value;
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

void PlayRecorder::finish()
{
    m_runner.drain();
    collect();
    for (bool wrote = true; wrote && !m_pending.empty();) {
        auto job = std::make_shared<Job>();
        job->entries = m_pending.batch(kMostPerWrite);
        post(job);
        m_runner.drain();
        collect();
        wrote = job->error.empty();
    }
}

} // namespace tv::history
