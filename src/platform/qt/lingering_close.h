#pragma once

#include <QSocketNotifier>
#include <QTimer>

#include <memory>

namespace tv::platform::qt {

// The last moments of a TCP connection whose socket has already gone: holding
// a duplicate of its descriptor, it ends the sending side (FIN) and reads and
// drops whatever still comes until the peer closes too, then lets go. A
// descriptor closed while bytes wait unread makes the system reset the
// connection, and a TLS 1.3 server sends its session tickets after the
// handshake, at a moment the client cannot know: a server that sees the reset
// may throw away the file it was storing.
class LingeringClose final {
public:
    // Null where the descriptor cannot be duplicated: the socket then closes as it would.
    static std::unique_ptr<LingeringClose> hold(qintptr descriptor);

    ~LingeringClose();
    LingeringClose(const LingeringClose&) = delete;
    LingeringClose& operator=(const LingeringClose&) = delete;

    // Starts the end: the socket's own close must have sent all it had.
    void finish();
    bool done() const { return m_descriptor < 0; }

    // A peer that has not closed by then is cut: nothing waits on it any more.
    static constexpr int kLimitMs = 10000;

private:
    explicit LingeringClose(int descriptor);
    void drain();
    void release();

    int m_descriptor;
    QSocketNotifier m_readable;
    QTimer m_limit;
};

} // namespace tv::platform::qt
