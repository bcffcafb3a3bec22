#pragma once

#include "platform/clock.h"

#include <cstdint>

namespace tv {

// A limit on a wait, counted on the monotonic clock from when it was made: it
// passes only once the elapsed time is greater than the limit, and a change of
// day or of the wall clock never ends it early.
class TimeLimit final {
public:
    TimeLimit(const platform::Clock& clock, std::int64_t limitMs)
        : m_clock(clock), m_startMs(clock.monotonicMs()), m_limitMs(limitMs)
    {
    }

    bool passed() const { return m_clock.monotonicMs() - m_startMs > m_limitMs; }
    // Counts the limit again from now: a wait bounded by progress, not by its length.
    void restart() { m_startMs = m_clock.monotonicMs(); }

private:
    const platform::Clock& m_clock;
    std::int64_t m_startMs;
    std::int64_t m_limitMs;
};

} // namespace tv
