#include "fake_clock.h"

#include "shell/date_text.h"

namespace tv::test {

FakeClock::FakeClock(platform::LocalDateTime start, int utcOffsetMinutes)
    : m_startUtcSeconds(secondsSinceEpoch(start) - utcOffsetMinutes * 60LL), m_offsetMinutes(utcOffsetMinutes)
{
}

platform::LocalDateTime FakeClock::localNow() const
{
    const std::int64_t utcMs = m_startUtcSeconds * 1000 + m_ms;
    const std::int64_t utcSeconds = utcMs >= 0 ? utcMs / 1000 : (utcMs - 999) / 1000;
    return dateTimeOf(utcSeconds + m_offsetMinutes * 60LL);
}

void FakeClock::advanceTo(const platform::LocalDateTime& when)
{
    const std::int64_t target = secondsSinceEpoch(when) - m_offsetMinutes * 60LL - m_startUtcSeconds;
    if (target * 1000 > m_ms)
        m_ms = target * 1000;
}

} // namespace tv::test
