#pragma once

#include "shell/job_runner.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tv {

// A thread of its own for blocking calls (a database, libssh); the window's thread only posts and waits. When
// it goes, it runs what is still queued, then ends the thread.
class JobThread final : public JobRunner {
public:
    JobThread();
    ~JobThread() override;
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    void post(std::function<void()> job) override;
    void drain() override;

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false;
    bool m_ending = false;
    std::thread m_thread; // last: it starts once everything above exists
};

} // namespace tv
