#include "history/report_days.h"

#include <gtest/gtest.h>

namespace tv::history {
namespace {

using namespace std::chrono;

struct Range {
    const char* name;
    std::string from;
    std::string to;
    std::string error; // a part of it; empty when the days are good
};

class ReportDaysTest : public ::testing::TestWithParam<Range> {};

TEST_P(ReportDaysTest, AreTwoDatesInOrderAtMostAYearApart)
{
    const ReportDays days = reportDays(GetParam().from, GetParam().to);
    if (GetParam().error.empty()) {
        EXPECT_TRUE(days.ok()) << days.error;
        EXPECT_EQ(dayText(days.first), GetParam().from);
        EXPECT_EQ(dayText(days.last), GetParam().to);
    } else {
        EXPECT_NE(days.error.find(GetParam().error), std::string::npos) << days.error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dates, ReportDaysTest,
    ::testing::Values(Range{"OneDay", "2026-12-12", "2026-12-12", ""},
                      Range{"AMonth", "2026-12-01", "2026-12-31", ""},
                      Range{"LeapDay", "2028-02-29", "2028-03-01", ""},
                      Range{"ALeapYear", "2028-01-01", "2028-12-31", ""},
                      Range{"OneDayMore", "2028-01-01", "2029-01-01", "spans 367 days"},
                      Range{"TenYears", "2016-01-01", "2025-12-31", "spans 3653 days"},
                      Range{"Reversed", "2026-12-31", "2026-12-01", "ends (2026-12-01) before it begins"},
                      Range{"NoLeapDay", "2027-02-29", "2027-03-01", "\"2027-02-29\" is no date"},
                      Range{"DayThirtyOne", "2026-11-31", "2026-12-01", "\"2026-11-31\" is no date"},
                      Range{"MonthThirteen", "2026-12-01", "2026-13-01", "\"2026-13-01\" is no date"},
                      Range{"ShortMonth", "2026-1-05", "2026-01-06", "write it YYYY-MM-DD"},
                      Range{"Trailing", "2026-01-05", "2026-01-06x", "is no date"},
                      Range{"YearZero", "0000-01-01", "0000-01-02", "is no date"},
                      Range{"Signs", "+026-01-01", "2026-01-02", "is no date"},
                      Range{"Empty", "", "2026-01-02", "\"\" is no date"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tv::history
