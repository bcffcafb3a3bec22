#pragma once

#include "fake_clock.h"
#include "platform/event_loop.h"

#include <chrono>
#include <functional>
#include <thread>

namespace tv::test {

// An event loop for tests against real servers whose answers come from other
// threads or processes: each pass lets `onPass` look around, then lets that
// much real time go by and moves the virtual clock on by as much. A test can
// still jump the clock ahead to pass a time-out without waiting it out.
class PacedEventLoop final : public platform::EventLoop {
public:
    explicit PacedEventLoop(FakeClock& clock) : m_clock(clock) {}

    void wait(int ms) override
    {
        if (onPass)
            onPass();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        m_clock.advance(ms);
    }

    // What runs at each pass, as window events would.
    std::function<void()> onPass;

private:
    FakeClock& m_clock;
};

} // namespace tv::test
