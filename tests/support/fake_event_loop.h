#pragma once

#include "fake_clock.h"
#include "platform/event_loop.h"

#include <cstdint>
#include <functional>
#include <map>

namespace tv::test {

// Runs scheduled work in virtual time. wait(ms) runs the earliest work due
// within ms (moving the clock to it) and returns, or moves the clock by ms
// when nothing is due; so a 30 s time-out costs no real time.
class FakeEventLoop final : public platform::EventLoop {
public:
    explicit FakeEventLoop(FakeClock& clock) : m_clock(clock) {}

    void wait(int ms) override;

    using Handle = std::uint64_t;
    // Runs `work` `delayMs` from now, inside some later wait().
    Handle post(std::function<void()> work, std::int64_t delayMs = 0);
    void cancel(Handle handle);

    // Lets virtual time pass, running everything due on the way.
    void runFor(std::int64_t ms);
    // Runs until `done` holds or `limitMs` of virtual time have passed; true when done.
    bool runUntil(const std::function<bool()>& done, std::int64_t limitMs = 600'000);

    int waitCalls() const { return m_waitCalls; }

private:
    bool runNextDueBy(std::int64_t deadline);

    struct Key {
        std::int64_t due;
        Handle order;
        bool operator<(const Key& other) const
        {
            return due != other.due ? due < other.due : order < other.order;
        }
    };
    FakeClock& m_clock;
    std::map<Key, std::function<void()>> m_queue;
    std::map<Handle, std::int64_t> m_dueOf;
    Handle m_next = 1;
    int m_waitCalls = 0;
};

} // namespace tv::test
