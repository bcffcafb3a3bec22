#include "history/report_days.h"

#include <optional>

namespace tv::history {
namespace {

int digits(const std::string& text, std::size_t at, std::size_t count)
{
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::optional<Day> dayOf(const std::string& text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    if (year < 1 || month < 0 || day < 0)
        return std::nullopt;
    const Day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                   std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok())
        return std::nullopt;
    return date;
}

} // namespace

long daysSpanned(Day first, Day last)
{
    return static_cast<long>((std::chrono::sys_days{last} - std::chrono::sys_days{first}).count()) + 1;
}

ReportDays reportDays(const std::string& from, const std::string& to)
{
    ReportDays days;
    const std::optional<Day> first = dayOf(from);
    const std::optional<Day> last = dayOf(to);
    for (const auto& [day, text] : {std::pair{&first, &from}, {&last, &to}})
        if (!*day) {
            days.error = "\"" + *text + "\" is no date: write it YYYY-MM-DD, such as 2026-12-31";
            return days;
        }
    days.first = *first;
    days.last = *last;
    const long span = daysSpanned(*first, *last);
    if (span < 1)
        days.error = "the report ends (" + to + ") before it begins (" + from + ")";
    else if (span > ReportDays::kMostDays)
        days.error = "the report spans " + std::to_string(span) + " days; ask for at most " +
                     std::to_string(ReportDays::kMostDays) + " at a time";
    return days;
}

} // namespace tv::history
