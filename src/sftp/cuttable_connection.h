#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace tv::sftp {

// A TCP connection made by one thread that any other thread may cut: cutting
// ends every blocking call on it at once (the connect, and each read and
// write of whoever owns the descriptor by then).
class CuttableConnection final {
public:
    CuttableConnection() = default;
    ~CuttableConnection();
    CuttableConnection(const CuttableConnection&) = delete;
    CuttableConnection& operator=(const CuttableConnection&) = delete;

    // Resolves `host` and connects, blocking: the connected descriptor, which
    // the caller now owns, or -1 with why in `failure`.
    int connect(const std::string& host, std::int32_t port, std::string& failure);

    // From any thread, at any time, as often as wanted.
    void cut();

private:
    // Takes a descriptor of its own on the socket: the owner may close its
    // descriptor and the number be reused by anything else, while this one
    // still names the same socket, so a late cut reaches no stranger.
    bool hold(int socket);

    std::mutex m_mutex;
    int m_held = -1;
    bool m_cut = false;
};

} // namespace tv::sftp
