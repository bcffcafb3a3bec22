#pragma once

#include "temp_folder.h"

#include <atomic>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>

namespace tv::test {

// A plain HTTP/1.0 GET on loopback; the whole reply, or empty on failure.
std::string loopbackGet(int port, const std::string& target);

// A real Icecast 2 on free loopback ports, run as its own user from a config
// in a temporary folder. Its listen socket has a shoutcast-mount, so it takes
// an old-style source on port() + 1 and the old admin.cgi song update.
class IcecastServer final {
public:
    static constexpr const char* kSourcePassword = "hackme";

    // Why the server cannot run here (not root, not installed), if it cannot.
    static std::optional<std::string> unavailableReason();

    IcecastServer();
    ~IcecastServer(); // stops it and waits until it has exited
    IcecastServer(const IcecastServer&) = delete;
    IcecastServer& operator=(const IcecastServer&) = delete;

    int port() const { return m_port; }
    std::string statusJson() const { return loopbackGet(m_port, "/status-json.xsl"); }
    // What it printed and logged, for a failure message.
    std::string diagnostics() const;

private:
    void stop();

    TempFolder m_folder;
    int m_port = 0;
    pid_t m_pid = -1;
};

// A source feeding silent MP3 frames until it is destroyed. Without a mount it
// speaks the old streaming-server protocol on the shoutcast-mount port (the
// password line, the OK, two header lines); with one, Icecast's own: an HTTP
// PUT of the mount with the "source" login.
class StreamSource final {
public:
    StreamSource(int port, const std::string& password, const std::string& mount = "");
    ~StreamSource();
    StreamSource(const StreamSource&) = delete;
    StreamSource& operator=(const StreamSource&) = delete;

private:
    void handshake(const std::string& password, const std::string& mount);

    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_feeder;
};

} // namespace tv::test
