#pragma once

#include "platform/event_loop.h"
#include "shell/time_limit.h"

#include <functional>

namespace tv {

// The single thread's waits: a routine that waits for a reply lets the
// window's events run until the reply came, the limit passed or the program
// began to quit.
class WindowWaits final {
public:
    explicit WindowWaits(platform::EventLoop& loop) : m_loop(loop) {}

    // Lets events run, `passMs` a pass, until `done` holds (true), or the
    // program quits or `limit` passes (false).
    bool until(const std::function<bool()>& done, int passMs, const TimeLimit& limit)
    {
        for (;;) {
            if (done())
                return true;
            if (Quitting || limit.passed())
                return false;
            m_loop.wait(passMs);
        }
    }
    // One pass of events, blocking at most `ms` for new ones.
    void pass(int ms) { m_loop.wait(ms); }

    // The program is quitting: every wait ends at once.
    bool Quitting = false;

private:
    platform::EventLoop& m_loop;
};

} // namespace tv
