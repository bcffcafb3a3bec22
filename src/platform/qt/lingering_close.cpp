#include "platform/qt/lingering_close.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tv::platform::qt {

std::unique_ptr<LingeringClose> LingeringClose::hold(qintptr descriptor)
{
#ifdef Q_OS_UNIX
    const int duplicate = descriptor < 0 ? -1 : ::dup(static_cast<int>(descriptor));
    if (duplicate < 0)
        return nullptr;
    return std::unique_ptr<LingeringClose>(new LingeringClose(duplicate));
#else
    (void)descriptor;
    return nullptr;
#endif
}

LingeringClose::LingeringClose(int descriptor)
    : m_descriptor(descriptor), m_readable(descriptor, QSocketNotifier::Read)
{
    m_readable.setEnabled(false);
    QObject::connect(&m_readable, &QSocketNotifier::activated, &m_readable, [this] { drain(); });
    m_limit.setSingleShot(true);
    QObject::connect(&m_limit, &QTimer::timeout, &m_limit, [this] { release(); });
}

LingeringClose::~LingeringClose()
{
    release();
}

void LingeringClose::finish()
{
#ifdef Q_OS_UNIX
    ::shutdown(m_descriptor, SHUT_WR);
#endif
    m_readable.setEnabled(true);
    m_limit.start(kLimitMs);
    drain();
}

void LingeringClose::drain()
{
#ifdef Q_OS_UNIX
    // The descriptor shares the socket's non-blocking mode.
    char scratch[4096];
    for (;;) {
        const ssize_t read = ::read(m_descriptor, scratch, sizeof scratch);
        if (read > 0)
            continue;
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        break; // the peer's end, or the connection failed
    }
#endif
    release();
}

void LingeringClose::release()
{
    if (m_descriptor < 0)
        return;
    m_readable.setEnabled(false);
    m_limit.stop();
#ifdef Q_OS_UNIX
    ::close(m_descriptor);
#endif
    m_descriptor = -1;
}

} // namespace tv::platform::qt
