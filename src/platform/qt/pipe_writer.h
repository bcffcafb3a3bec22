#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <string>

namespace tv::platform::qt {

// The writing end of a named pipe, never blocking: opening fails at once
// while nobody reads the pipe, and what the reader has no room for yet waits
// here until the pipe takes it.
class PipeWriter final {
public:
    struct Events {
        std::function<void()> drained;                  // everything written reached the pipe
        std::function<void(const std::string& why)> lost; // the reader left, or the pipe failed
    };

    explicit PipeWriter(Events events);
    ~PipeWriter();
    PipeWriter(const PipeWriter&) = delete;
    PipeWriter& operator=(const PipeWriter&) = delete;

    // Empty on success, else why the pipe cannot be opened.
    std::string open(const std::string& path);
    // Writes what the pipe takes now and keeps the rest. Empty on success,
    // else why the pipe was lost (told here, not through `lost`).
    std::string write(const std::string& bytes);
    bool pending() const { return !m_waiting.empty(); }

private:
    // Hands waiting bytes to the pipe; empty on success, else why it failed.
    std::string flush();
    void onWritable();
    void release();

    Events m_events;
    int m_descriptor = -1;
    std::string m_waiting;
    std::unique_ptr<QSocketNotifier> m_writable;
};

} // namespace tv::platform::qt
