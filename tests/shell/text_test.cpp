#include "shell/text.h"

#include <gtest/gtest.h>

namespace tv::text {
namespace {

struct CaseRow {
    const char* name;
    std::string input;
    std::string upper;
    std::string lower;
    std::string proper;
};

class CaseTable : public ::testing::TestWithParam<CaseRow> {};

TEST_P(CaseTable, CasesBothEncodingsKeepingLengths)
{
    const CaseRow& row = GetParam();
    EXPECT_EQ(toUpper(row.input), row.upper);
    EXPECT_EQ(toLower(row.input), row.lower);
    EXPECT_EQ(properCase(row.input), row.proper);
    EXPECT_EQ(toUpper(row.input).size(), row.input.size());
    if (isValidUtf8(row.input)) {
        EXPECT_TRUE(isValidUtf8(toUpper(row.input)));
        EXPECT_TRUE(isValidUtf8(toLower(row.input)));
        EXPECT_TRUE(isValidUtf8(properCase(row.input)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Text, CaseTable,
    ::testing::Values(
        CaseRow{"ascii", "the BEATLES", "THE BEATLES", "the beatles", "The Beatles"},
        CaseRow{"utf8_ecole", "\xC3\x89" "COLE", "\xC3\x89" "COLE", "\xC3\xA9" "cole", "\xC3\x89" "cole"},
        CaseRow{"cp1252_ecole", "\xC9" "COLE", "\xC9" "COLE", "\xE9" "cole", "\xC9" "cole"},
        CaseRow{"cp1252_y_diaeresis", "\xFF", "\x9F", "\xFF", "\x9F"},
        CaseRow{"utf8_y_diaeresis", "\xC3\xBF", "\xC5\xB8", "\xC3\xBF", "\xC5\xB8"},
        CaseRow{"apostrophe_and_slash", "o'brien ac/dc (live)", "O'BRIEN AC/DC (LIVE)", "o'brien ac/dc (live)",
                "O'brien Ac/dc (live)"},
        CaseRow{"separators", std::string("a\tb\nc\vd\fe\rf g\0h", 15), std::string("A\tB\nC\vD\fE\rF G\0H", 15),
                std::string("a\tb\nc\vd\fe\rf g\0h", 15), std::string("A\tB\nC\vD\fE\rF G\0H", 15)},
        CaseRow{"truncated_utf8_is_cp1252", "\xC3", "\xC3", "\xE3", "\xC3"},
        CaseRow{"empty", "", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Text, ComparesAndFindsIgnoringCase)
{
    EXPECT_TRUE(equalsIgnoreCase("News", "NEWS"));
    EXPECT_FALSE(equalsIgnoreCase("NEWSY", "NEWS"));
    EXPECT_EQ(findIgnoreCase("abc Listener PEAK", "listener peak"), 4u);
    EXPECT_EQ(findIgnoreCase("abc", "b", 5), std::string::npos);
    EXPECT_TRUE(startsWithIgnoreCase("HTTP://host", "http://"));
    EXPECT_EQ(replaceAll("a OF b of c", "of", "-"), "a - b - c");
}

TEST(Text, SplitsLikeTheStoredFormsExpect)
{
    EXPECT_TRUE(split("", "/").empty());
    EXPECT_EQ(split("a", "/"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(split("a//b/", "/"), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(split("3 OF 32", "of"), (std::vector<std::string>{"3 ", " 32"}));
}

TEST(Text, TrimsBlanksOnlyAndCutsWindows)
{
    EXPECT_EQ(trim("  a b \t "), "a b \t");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(window("abcdef", 2, 3), "cde");
    EXPECT_EQ(window("abcdef", 4, 10), "ef");
    EXPECT_EQ(window("abc", 3, 2), "");
}

} // namespace
} // namespace tv::text
