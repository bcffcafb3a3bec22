#include "history/utc_offset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace tv::history {
namespace {

// The process's time zone for one test, put back after it.
class TimeZone final {
public:
    explicit TimeZone(const char* zone)
    {
        if (const char* was = std::getenv("TZ"))
            m_was = was;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone()
    {
        if (m_was)
            ::setenv("TZ", m_was->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> m_was;
};

TEST(UtcOffset, FollowsTheZoneAndItsSummerTime)
{
    // POSIX rules, so no zone database is needed: Central European time, summer time from the last Sunday in
    // March to the last Sunday in October.
    const TimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(utcOffsetMinutes({2026, 12, 12, 21, 5, 3}), 60);
    EXPECT_EQ(utcOffsetMinutes({2026, 7, 1, 12, 0, 0}), 120);
    EXPECT_EQ(utcOffsetMinutes({2026, 3, 29, 1, 59, 59}), 60);
    EXPECT_EQ(utcOffsetMinutes({2026, 3, 29, 3, 0, 0}), 120);
}

TEST(UtcOffset, WestOfUtcIsNegativeAndHalfHoursCount)
{
    {
        const TimeZone zone("EST5");
        EXPECT_EQ(utcOffsetMinutes({2026, 12, 12, 21, 5, 3}), -300);
    }
    const TimeZone zone("IST-5:30");
    EXPECT_EQ(utcOffsetMinutes({2026, 12, 12, 21, 5, 3}), 330);
}

} // namespace
} // namespace tv::history
