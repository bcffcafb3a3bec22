#pragma once

#include "history/background_runner.h"
#include "history/history_store.h"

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
    void write(std::span<const PlayRecord> batch) override
    {
        ++writes;
        if (!failure.empty())
            throw HistoryError(failure);
        for (const PlayRecord& play : batch) {
            if (!kept.contains(play.id))
                order.push_back(play.id);
            kept[play.id] = play;
            writtenIds.push_back(play.id);
        }
        // The plays are kept, but the answer is lost on the way back.
        if (loseNextAnswer) {
            loseNextAnswer = false;
            throw HistoryError("server closed the connection unexpectedly");
        }
    }
    // Every kept play: the days are the real stores' business.
    std::vector<PlayRecord> plays(Day, Day) override
    {
        if (!failure.empty())
            throw HistoryError(failure);
        return inOrder();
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
};

// Runs each job when it is posted, or, while holding, when the test lets it.
class TestRunner final : public BackgroundRunner {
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
