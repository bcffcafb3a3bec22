#pragma once

#include "shell/job_runner.h"
#include "history/history_store.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tv::history::test {

// A store in memory that fails when told, keyed by play id as the real ones are.
class MemoryHistoryStore final : public HistoryStore {
public:
    std::string where() const override { return "memory"; }
    // Keeps plays as the real stores do: a new id is added (a caught-up play only when no later line of its
    // log is kept), a kept one replaced by its own writer, or only given the duration it lacks.
    void write(std::span<const PlayRecord> batch) override
    {
        ++writes;
        if (!failure.empty())
            throw HistoryError(failure);
        for (const PlayRecord& play : batch) {
            writtenIds.push_back(play.id);
            const auto found = kept.find(play.id);
            if (found == kept.end()) {
                if (play.caughtUp && laterLineKept(play))
                    continue;
                order.push_back(play.id);
                kept[play.id] = play;
            } else if (found->second.writer == play.writer) {
                found->second = play;
            } else if (!found->second.durationSeconds) {
                found->second.durationSeconds = play.durationSeconds;
            }
        }
        // The plays are kept, but the answer is lost on the way back.
        if (loseNextAnswer) {
            loseNextAnswer = false;
            throw HistoryError("server closed the connection unexpectedly");
        }
    }
    // Every kept play: the days are the real stores' business.
    PlayList plays(Day, Day) override
    {
        if (!failure.empty())
            throw HistoryError(failure);
        return {inOrder(), {}};
    }
    std::uint64_t removeBefore(Day day) override
    {
        if (!failure.empty())
            throw HistoryError(failure);
        removals.push_back(day);
        return removedEachTime;
    }

    // The kept plays in the order they were first written.
    std::vector<PlayRecord> inOrder() const
    {
        std::vector<PlayRecord> plays;
        for (const std::string& id : order)
            plays.push_back(kept.at(id));
        return plays;
    }

    std::string failure; // not empty: every call fails with it
    bool loseNextAnswer = false;
    std::uint64_t removedEachTime = 0;
    int writes = 0;
    std::map<std::string, PlayRecord> kept;
    std::vector<std::string> order;
    std::vector<std::string> writtenIds; // every id each successful write carried
    std::vector<Day> removals;

private:
    bool laterLineKept(const PlayRecord& play) const
    {
        return std::any_of(kept.begin(), kept.end(), [&play](const auto& entry) {
            const PlayRecord& other = entry.second;
            return other.log == play.log && other.lineOffset && play.lineOffset &&
                   *other.lineOffset >= *play.lineOffset;
        });
    }
};

// Runs each job when it is posted, or, while holding, when the test lets it.
class TestRunner final : public JobRunner {
public:
    void post(std::function<void()> job) override
    {
        m_jobs.push_back(std::move(job));
        if (!holding)
            drain();
    }
    void drain() override
    {
        while (!m_jobs.empty()) {
            auto job = std::move(m_jobs.front());
            m_jobs.pop_front();
            job();
        }
    }
    std::size_t queued() const { return m_jobs.size(); }

    bool holding = false;

private:
    std::deque<std::function<void()>> m_jobs;
};

} // namespace tv::history::test
