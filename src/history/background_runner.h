#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tv::history {

// Runs jobs away from the window's thread, one after the other in the order given.
class BackgroundRunner {
public:
    virtual ~BackgroundRunner() = default;
    virtual void post(std::function<void()> job) = 0;
    // Returns once every job posted so far has run.
    virtual void drain() = 0;
};

// A thread of its own, which ends (after the jobs already posted) when the runner goes.
class ThreadRunner final : public BackgroundRunner {
public:
    ThreadRunner();
    ~ThreadRunner() override;
    ThreadRunner(const ThreadRunner&) = delete;
    ThreadRunner& operator=(const ThreadRunner&) = delete;

    void post(std::function<void()> job) override;
    void drain() override;

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace tv::history
