#pragma once

#include "platform/event_loop.h"

#include <chrono>
#include <functional>

namespace tv::test {

// Runs a real event loop until `done` holds or `limitMs` of real time passed;
// whether it held.
inline bool runEventsUntil(platform::EventLoop& loop, const std::function<bool()>& done, int limitMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        loop.wait(10);
    }
    return true;
}

} // namespace tv::test
