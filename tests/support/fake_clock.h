#pragma once

#include "platform/clock.h"

#include <cstdint>

namespace tv::test {

// Virtual time: the monotonic count and the local date-time move together,
// only when the test (or the fake event loop) moves them.
class FakeClock final : public platform::Clock {
public:
    explicit FakeClock(platform::LocalDateTime start = {2026, 12, 12, 21, 0, 0});

    std::int64_t monotonicMs() const override { return m_ms; }
    platform::LocalDateTime localNow() const override;

    void advance(std::int64_t ms) { m_ms += ms; }
    // Moves local time to `when` (forwards), as the passage of time would.
    void advanceTo(const platform::LocalDateTime& when);

private:
    std::int64_t m_startSeconds; // local seconds since 1970 at monotonic 0
    std::int64_t m_ms = 0;
};

} // namespace tv::test
