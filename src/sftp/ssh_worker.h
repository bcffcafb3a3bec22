#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tv::sftp {

// The one thread that makes libssh's blocking calls, one job after another in
// the order they were posted; the window's thread only posts and waits.
class SshWorker final {
public:
    SshWorker();
    // Runs what is still queued, then ends the thread.
    ~SshWorker();
    SshWorker(const SshWorker&) = delete;
    SshWorker& operator=(const SshWorker&) = delete;

    // A job touches only what it holds itself: the poster may have moved on.
    void post(std::function<void()> job);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_ending = false;
    std::thread m_thread; // last: it starts once everything above exists
};

} // namespace tv::sftp
