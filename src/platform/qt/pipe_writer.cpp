#include "platform/qt/pipe_writer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tv::platform::qt {
namespace {

// A write to a pipe whose reader left raises SIGPIPE, which ends the program
// unless caught: it is held back on this thread for the write and taken away
// after, so the write fails with EPIPE instead.
ssize_t writeWithoutSigpipe(int descriptor, const char* data, std::size_t size)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    const bool alreadyPending = sigismember(&pendingBefore, SIGPIPE) == 1;
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t written = ::write(descriptor, data, size);
    const int writeError = errno;
    if (written < 0 && writeError == EPIPE && !alreadyPending) {
        const timespec now{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = writeError;
    return written;
}

} // namespace

PipeWriter::PipeWriter(Events events) : m_events(std::move(events)) {}

PipeWriter::~PipeWriter()
{
    release();
}

std::string PipeWriter::open(const std::string& path)
{
    release();
    // O_NONBLOCK: without a reader the open fails (ENXIO) instead of waiting for one.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENXIO)
            return "the pipe " + path + " has no reader";
        return "the pipe " + path + " cannot be opened: " + std::strerror(errno);
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISFIFO(status.st_mode)) {
        ::close(descriptor);
        return path + " is no named pipe";
    }
    m_descriptor = descriptor;
    m_writable = std::make_unique<QSocketNotifier>(m_descriptor, QSocketNotifier::Write);
    m_writable->setEnabled(false);
    QObject::connect(m_writable.get(), &QSocketNotifier::activated, m_writable.get(), [this] { onWritable(); });
    return {};
}

std::string PipeWriter::write(const std::string& bytes)
{
    if (m_descriptor < 0)
        return "the pipe is not open";
    m_waiting += bytes;
    return flush();
}

std::string PipeWriter::flush()
{
    while (!m_waiting.empty()) {
        const ssize_t written = writeWithoutSigpipe(m_descriptor, m_waiting.data(), m_waiting.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            const std::string why = errno == EPIPE ? "the pipe's reader left" : std::strerror(errno);
            release();
            return why;
        }
        m_waiting.erase(0, static_cast<std::size_t>(written));
    }
    // Watched only while bytes wait: a pipe with room is writable all the time.
    m_writable->setEnabled(!m_waiting.empty());
    return {};
}

void PipeWriter::onWritable()
{
    const std::string why = flush();
    // The handlers may end this writer: they run from copies, and nothing of it is touched after.
    if (!why.empty()) {
        const auto lost = m_events.lost;
        lost(why);
        return;
    }
    if (m_waiting.empty()) {
        const auto drained = m_events.drained;
        drained();
    }
}

void PipeWriter::release()
{
    if (m_writable) {
        // It may be telling of its own activation right now.
        m_writable->setEnabled(false);
        QObject::disconnect(m_writable.get(), nullptr, nullptr, nullptr);
        m_writable.release()->deleteLater();
    }
    m_waiting.clear();
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

} // namespace tv::platform::qt
