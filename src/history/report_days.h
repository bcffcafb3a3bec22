#pragma once

#include "history/history_store.h"

#include <string>

namespace tv::history {

// The local days a report covers, both included, or why the texts give none.
struct ReportDays {
    // At most a year (a leap year's 366 days) per report: more would hold hundreds of thousands of plays in
    // memory at once, and no society asks for more than a year in one file.
    static constexpr int kMostDays = 366;

    Day first;
    Day last;
    std::string error; // empty when the days are good

    bool ok() const { return error.empty(); }
};

// From two dates written YYYY-MM-DD.
ReportDays reportDays(const std::string& from, const std::string& to);

// The days from `first` to `last`, both included; below 1 when `last` comes first.
long daysSpanned(Day first, Day last);

} // namespace tv::history
