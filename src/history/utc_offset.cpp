#include "history/utc_offset.h"

#include <chrono>
#include <ctime>

namespace tv::history {
namespace {

std::int64_t daysOf(int year, int month, int day)
{
    using namespace std::chrono;
    return sys_days{year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                   std::chrono::day{static_cast<unsigned>(day)}}}
        .time_since_epoch()
        .count();
}

std::int64_t secondsOf(const std::tm& t)
{
    return daysOf(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) * 86400 + t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

} // namespace

int utcOffsetMinutes(const platform::LocalDateTime& t)
{
    std::tm local{};
    local.tm_year = t.year - 1900;
    local.tm_mon = t.month - 1;
    local.tm_mday = t.day;
    local.tm_hour = t.hour;
    local.tm_min = t.minute;
    local.tm_sec = t.second;
    local.tm_isdst = -1;
    const std::time_t instant = std::mktime(&local);
    std::tm utc{};
#ifdef _WIN32
    if (instant == -1 || gmtime_s(&utc, &instant) != 0)
        return 0;
#else
    if (instant == -1 || gmtime_r(&instant, &utc) == nullptr)
        return 0;
#endif
    // mktime normalised `local` to the instant's own local fields.
    return static_cast<int>((secondsOf(local) - secondsOf(utc)) / 60);
}

} // namespace tv::history
