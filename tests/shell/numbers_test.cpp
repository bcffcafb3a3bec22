/*
 * Tests the text-to-number conversions, mainly toInt16 through a table of texts that convert,
 * overflow or are not numbers, with spot checks of the 32-bit, boolean, check-state and
 * decimal-text helpers. Failed conversions throw Failure, and its number tells the kind: 13 for
 * text that is not a number, 6 for a value out of range.
 */
#include "shell/failure.h"
#include "shell/numbers.h"

#include <gtest/gtest.h>

namespace tv::numbers {
namespace {

struct WholeRow {
    std::string text;
    int expected;       // when no failure
    int failureNumber;  // 0: converts; 13 type mismatch; 6 overflow
};

class Int16Table : public ::testing::TestWithParam<WholeRow> {};

TEST_P(Int16Table, ConvertsRoundingHalvesToEven)
{
    const WholeRow& row = GetParam();
    // Rows with failure number 0 must convert; every other row must throw.
    if (row.failureNumber == 0) {
        EXPECT_EQ(toInt16(row.text), row.expected);
        return;
    }
    try {
        toInt16(row.text);
        // Reached only when toInt16 returned, which a failure row must not do.
        FAIL() << "no failure for " << row.text;
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), row.failureNumber);
    }
}

// Halves go to the even neighbour, so 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. 32768 is one
// past the 16-bit maximum and overflows, while inf and 1e999 count as type mismatch, not overflow.
// Surrounding blanks and a leading plus sign are accepted, but a trailing character as in "8000/"
// is not.
INSTANTIATE_TEST_SUITE_P(Numbers, Int16Table,
                         ::testing::Values(WholeRow{"20", 20, 0}, WholeRow{" 7 ", 7, 0}, WholeRow{"2.5", 2, 0},
                                           WholeRow{"3.5", 4, 0}, WholeRow{"-2.5", -2, 0},
                                           WholeRow{"32767", 32767, 0}, WholeRow{"32768", 0, 6},
                                           WholeRow{"65000", 0, 6}, WholeRow{"-32768", -32768, 0},
                                           WholeRow{"1e3", 1000, 0}, WholeRow{"", 0, 13},
                                           WholeRow{"8000/", 0, 13}, WholeRow{"abc", 0, 13},
                                           WholeRow{"inf", 0, 13}, WholeRow{"1e999", 0, 13},
                                           WholeRow{".", 0, 13}, WholeRow{"+4", 4, 0}));

TEST(Numbers, ConvertsThirtyTwoBitAndBooleans)
{
    EXPECT_EQ(toInt32("600"), 600);
    EXPECT_EQ(toInt32("2147483647"), 2147483647);
    EXPECT_THROW(toInt32("2147483648"), Failure);
    EXPECT_TRUE(toBool("True"));
    EXPECT_TRUE(toBool("true"));
    EXPECT_TRUE(toBool("1"));
    // Both 1 and -1 read as true, and the words are matched in any letter case.
    EXPECT_TRUE(toBool("-1"));
    EXPECT_FALSE(toBool("FALSE"));
    EXPECT_FALSE(toBool("0"));
    EXPECT_THROW(toBool("yes"), Failure);
    // toCheckState turns -1 into 1, not -1.
    EXPECT_EQ(toCheckState("-1"), 1);
    EXPECT_EQ(toCheckState("0"), 0);
    EXPECT_EQ(boolText(true), "True");
}

TEST(Numbers, WritesDecimalsWithoutTrailingZeros)
{
    // 600 / 60.0 is exactly 10.0, so no ".0" is written, while 1.5 keeps its single fraction
    // digit.
    EXPECT_EQ(decimalText(600 / 60.0), "10");
    EXPECT_EQ(decimalText(90 / 60.0), "1.5");
    EXPECT_TRUE(isNumeric("1.5"));
    EXPECT_FALSE(isNumeric("1.5x"));
}

} // namespace
} // namespace tv::numbers
