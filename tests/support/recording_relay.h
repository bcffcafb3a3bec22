#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tv::test {

// A loopback port that forwards every connection to another loopback port and
// keeps the bytes the clients sent: a listener on the wire, for the tests that
// check what a client sends in the clear.
class RecordingRelay final {
public:
    explicit RecordingRelay(int targetPort);
    ~RecordingRelay();
    RecordingRelay(const RecordingRelay&) = delete;
    RecordingRelay& operator=(const RecordingRelay&) = delete;

    int port() const { return m_port; }
    // What the clients sent, all connections together.
    std::string sentByClients() const;

private:
    void serve();
    void forward(int client);

    int m_targetPort;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::string m_sentByClients;
    std::vector<std::thread> m_forwarders;
    std::thread m_thread;
};

} // namespace tv::test
