#pragma once

#include "platform/clock.h"

#include <cstdint>

namespace tv::test {

// Virtual time: the monotonic count and the wall clock move together, only
// when the test (or the fake event loop) moves them. The local time is the
// instant plus the offset from UTC, which a test may change as a clock
// change does.
class FakeClock final : public platform::Clock {
public:
    explicit FakeClock(platform::LocalDateTime start = {2026, 12, 12, 21, 0, 0}, int utcOffsetMinutes = 0);

    std::int64_t monotonicMs() const override { return m_ms; }
    platform::LocalDateTime localNow() const override;
    platform::WallTime wallNow() const override { return {m_startUtcSeconds * 1000 + m_ms, m_offsetMinutes}; }

    void advance(std::int64_t ms) { m_ms += ms; }
    // Moves local time to `when` (forwards), as the passage of time would.
    void advanceTo(const platform::LocalDateTime& when);
    // The local time jumps, the instant goes on: a clock change.
    void setUtcOffset(int minutes) { m_offsetMinutes = minutes; }

private:
    std::int64_t m_startUtcSeconds; // seconds since 1970 UTC at monotonic 0
    int m_offsetMinutes;
    std::int64_t m_ms = 0;
};

} // namespace tv::test
