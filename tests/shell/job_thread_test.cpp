/*
 * Exercises JobThread, which runs posted jobs on a thread of its own. Jobs must run one at a time,
 * in posting order, on a single thread that is not the poster's. drain must block until a job that
 * is already running finishes, and that job's captures must be released on the worker thread.
 * Destroying the JobThread must still run every job left in its queue.
 */
#include "shell/job_thread.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tv::test {
namespace {

// Notes the thread it is let go on.
struct Held {
    std::thread::id* releasedOn;
    // Records the thread that destroys it, so a test can tell where a job's captured state was let
    // go.
    ~Held() { *releasedOn = std::this_thread::get_id(); }
};

TEST(JobThread, RunsJobsInTheOrderPostedAwayFromThePoster)
{
    std::mutex mutex;
    std::vector<int> ran;
    std::vector<std::thread::id> threads;
    JobThread jobs;
    for (int i = 0; i < 5; ++i)
        jobs.post([&, i] {
            const std::lock_guard lock(mutex);
            ran.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    // The five results are read below without the mutex, which relies on drain having waited for
    // every posted job.
    jobs.drain();

    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    for (const std::thread::id& thread : threads) {
        EXPECT_NE(thread, std::this_thread::get_id());
        EXPECT_EQ(thread, threads.front());
    }
}

TEST(JobThread, DrainWaitsForTheJobThatRunsAndLetsGoOfWhatItHeld)
{
    std::promise<void> entered;
    std::promise<void> release;
    std::thread::id releasedOn;
    bool finished = false;
    JobThread jobs;
    jobs.post([&, held = std::make_shared<Held>(&releasedOn)] {
        entered.set_value();
        release.get_future().wait();
        finished = true;
    });
    entered.get_future().wait();
    // The release comes from another thread while drain is blocked, so drain has to wait on a job
    // already in progress rather than return at once.
    std::thread releaser([&] { release.set_value(); });
    jobs.drain();
    releaser.join();

    EXPECT_TRUE(finished);
    // A default id would mean the shared Held was never destroyed; the second check shows the
    // job's captures were released by the worker, not by drain's caller.
    EXPECT_NE(releasedOn, std::thread::id());
    EXPECT_NE(releasedOn, std::this_thread::get_id());
}

TEST(JobThread, GoingRunsWhatIsStillQueued)
{
    std::promise<void> release;
    std::vector<int> ran;
    {
        JobThread jobs;
        // This job holds the worker until release is set, so the three jobs posted after it cannot
        // run before the line just ahead of the destructor.
        jobs.post([&] { release.get_future().wait(); });
        for (int i = 0; i < 3; ++i)
            jobs.post([&, i] { ran.push_back(i); });
        release.set_value();
    }
    // ran is read without a lock, relying on the destructor having run and finished all queued
    // jobs.
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

} // namespace
} // namespace tv::test
