#include "fake_clock.h"

#include <chrono>

namespace tv::test {
namespace {

std::int64_t toSeconds(const platform::LocalDateTime& t)
{
    using namespace std::chrono;
    const sys_days day = year_month_day{year{t.year}, month{static_cast<unsigned>(t.month)},
                                        std::chrono::day{static_cast<unsigned>(t.day)}};
    return day.time_since_epoch().count() * 86400LL + t.hour * 3600LL + t.minute * 60LL + t.second;
}

} // namespace

FakeClock::FakeClock(platform::LocalDateTime start) : m_startSeconds(toSeconds(start)) {}

platform::LocalDateTime FakeClock::localNow() const
{
    using namespace std::chrono;
    const std::int64_t seconds = m_startSeconds + m_ms / 1000;
    const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const std::int64_t inDay = seconds - days * 86400;
    const year_month_day ymd{sys_days{std::chrono::days{days}}};
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(inDay / 3600),
            static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60)};
}

void FakeClock::advanceTo(const platform::LocalDateTime& when)
{
    const std::int64_t target = toSeconds(when) - m_startSeconds;
    if (target * 1000 > m_ms)
        m_ms = target * 1000;
}

} // namespace tv::test
