/*
 * Checks the two conversions between UTF-8 and Windows-1252 on mixed and broken text. toUtf8 keeps
 * each valid UTF-8 sequence and reads every other byte as a Windows-1252 character, so its output
 * is valid UTF-8. toWindows1252 turns each UTF-8 sequence into its single byte, or into ? when
 * there is none, and leaves bytes that are not valid UTF-8 as they are.
 */
#include "shell/charsets.h"

#include "shell/text.h"

#include <gtest/gtest.h>

#include <string>

namespace tv::charsets {
namespace {

using namespace std::string_literals;

struct ConversionRow {
    const char* name;
    std::string input;
    // utf8 and windows1252 are the expected results of toUtf8 and toWindows1252 on input.
    std::string utf8;
    std::string windows1252;
};

// Names a row by its name in test output rather than by its raw bytes.
void PrintTo(const ConversionRow& row, std::ostream* out)
{
    *out << row.name;
}

class Conversions : public ::testing::TestWithParam<ConversionRow> {};

TEST_P(Conversions, ReadEachCharacterInTheEncodingItIsValidIn)
{
    const ConversionRow& row = GetParam();
    EXPECT_EQ(toUtf8(row.input), row.utf8);
    EXPECT_EQ(toWindows1252(row.input), row.windows1252);
    // Whatever the input, the UTF-8 result must itself be valid.
    EXPECT_TRUE(text::isValidUtf8(toUtf8(row.input)));
}

// Truncated, overlong, surrogate and out-of-range sequences are not valid UTF-8, so toUtf8
// converts their bytes one by one while toWindows1252 keeps them. A character with no Windows-1252
// byte becomes a single ?, even when it takes four bytes.
INSTANTIATE_TEST_SUITE_P(
    Charsets, Conversions,
    ::testing::Values(
        ConversionRow{"Empty", "", "", ""},
        ConversionRow{"Ascii", "Tom Waits - Jersey Girl", "Tom Waits - Jersey Girl", "Tom Waits - Jersey Girl"},
        ConversionRow{"ControlsAndNul", "a\0\t\x7F"s, "a\0\t\x7F"s, "a\0\t\x7F"s},
        ConversionRow{"Utf8", "Caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8", "Caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8",
                      "Caf\xE9 \x80 \x9F"},
        ConversionRow{"Windows1252", "Caf\xE9 \x80 \x9F", "Caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8", "Caf\xE9 \x80 \x9F"},
        ConversionRow{"BothInOneText", "\xC3\xA9t\xE9", "\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},
        // A Windows-1252 pair that happens to be valid UTF-8 reads as UTF-8.
        ConversionRow{"Windows1252PairThatIsUtf8", "\xC3\xA9", "\xC3\xA9", "\xE9"},
        ConversionRow{"UnassignedBytes", "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D",
                      "\x81\x8D\x8F\x90\x9D"},
        ConversionRow{"OtherC1CodePoints", "\xC2\x80\xC2\x9F", "\xC2\x80\xC2\x9F", "??"},
        ConversionRow{"TruncatedAtTheEnd", "ab\xE2\x82", "ab\xC3\xA2\xE2\x80\x9A", "ab\xE2\x82"},
        ConversionRow{"TruncatedInTheMiddle", "\xC3 x", "\xC3\x83 x", "\xC3 x"},
        ConversionRow{"LoneContinuationByte", "\xA9", "\xC2\xA9", "\xA9"},
        ConversionRow{"Overlong", "\xC0\xAF", "\xC3\x80\xC2\xAF", "\xC0\xAF"},
        ConversionRow{"Surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", "\xED\xA0\x80"},
        ConversionRow{"BeyondUnicode", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC",
                      "\xF4\x90\x80\x80"},
        ConversionRow{"GreekIsMissing", "\xCE\xA9 \xCE\xB1", "\xCE\xA9 \xCE\xB1", "? ?"},
        ConversionRow{"EmojiIsMissing", "x\xF0\x9F\x8E\xB5y", "x\xF0\x9F\x8E\xB5y", "x?y"},
        ConversionRow{"CurlyQuotesAndDashes", "\xE2\x80\x9C" "a\xE2\x80\x9D \xE2\x80\x93 \xE2\x84\xA2",
                      "\xE2\x80\x9C" "a\xE2\x80\x9D \xE2\x80\x93 \xE2\x84\xA2", "\x93" "a\x94 \x96 \x99"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PairRow {
    const char* name;
    std::string windows1252;
    std::string utf8;
};

void PrintTo(const PairRow& row, std::ostream* out)
{
    *out << row.name;
}

class Pairs : public ::testing::TestWithParam<PairRow> {};

TEST_P(Pairs, ConvertIntoEachOther)
{
    const PairRow& row = GetParam();
    // Each pair must convert exactly both ways, unassigned bytes included.
    EXPECT_EQ(toUtf8(row.windows1252), row.utf8);
    EXPECT_EQ(toWindows1252(row.utf8), row.windows1252);
}

INSTANTIATE_TEST_SUITE_P(
    Charsets, Pairs,
    ::testing::Values(PairRow{"Ascii", "A - B", "A - B"},
                      PairRow{"Accents", "Bj\xF6rk - J\xF3ga", "Bj\xC3\xB6rk - J\xC3\xB3ga"},
                      PairRow{"EuroAndYDiaeresis", "\x80\x9F\xFF", "\xE2\x82\xAC\xC5\xB8\xC3\xBF"},
                      PairRow{"UnassignedBytes", "\x81\x9D", "\xC2\x81\xC2\x9D"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every byte from 0x80 to 0xFF must become a different, valid UTF-8 text that converts back to
// that same byte; << b names the failing byte.
TEST(Charsets, EveryByteAbove127ComesBackFromItsUtf8Form)
{
    for (int b = 0x80; b <= 0xFF; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = toUtf8(byte);
        EXPECT_TRUE(text::isValidUtf8(utf8)) << b;
        EXPECT_NE(utf8, byte) << b;
        EXPECT_EQ(toWindows1252(utf8), byte) << b;
    }
}

} // namespace
} // namespace tv::charsets
