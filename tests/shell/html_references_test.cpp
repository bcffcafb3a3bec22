/*
 * Checks characterReferenceAt against a table of HTML character references read from the start of
 * each text. Every row gives either the expected UTF-8 result and the number of bytes the
 * reference takes up, or no result when the text must not read as a reference. The rows cover
 * decimal and hex forms with and without a semicolon, rejected code points such as zero,
 * surrogates and values past the Unicode range, and named forms. Among named forms, older names
 * work without a semicolon, newer ones need it, letter case counts and the longest matching name
 * wins.
 */
#include "shell/html_references.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tv {
namespace {

struct ReferenceRow {
    const char* name;
    std::string text;
    // An empty optional means nothing may be read at offset 0, and length is then not checked.
    std::optional<std::string> utf8; // none: no reference
    std::size_t length = 0;
};

// Lets gtest name a failing row by its name instead of dumping its bytes.
void PrintTo(const ReferenceRow& row, std::ostream* os)
{
    *os << row.name;
}

class ReferenceTable : public ::testing::TestWithParam<ReferenceRow> {};

TEST_P(ReferenceTable, ReadsAsABrowserReadsText)
{
    const std::optional<CharacterReference> read = characterReferenceAt(GetParam().text, 0);
    // Asserting here stops the test before *utf8 is dereferenced when only one side has a value.
    ASSERT_EQ(read.has_value(), GetParam().utf8.has_value());
    if (read) {
        EXPECT_EQ(read->utf8, *GetParam().utf8);
        // length counts only the reference's own bytes, so in the Decimal row the trailing x of
        // "&#65;x" is left out and 5 is expected; without the semicolon the same reference takes
        // 4.
        EXPECT_EQ(read->length, GetParam().length);
    }
}

INSTANTIATE_TEST_SUITE_P(
    References, ReferenceTable,
    ::testing::Values(ReferenceRow{"Decimal", "&#65;x", "A", 5}, ReferenceRow{"DecimalWithoutSemicolon", "&#65x", "A", 4},
                      ReferenceRow{"HexEitherCase", "&#X4a;", "J", 6}, ReferenceRow{"HexLower", "&#x4A;", "J", 6},
                      ReferenceRow{"AboveAscii", "&#233;", "\xC3\xA9", 6},
                      ReferenceRow{"Windows1252Range", "&#x80;", "\xE2\x82\xAC", 6},
                      ReferenceRow{"NoDigits", "&#;", std::nullopt}, ReferenceRow{"Zero", "&#0;", std::nullopt},
                      ReferenceRow{"Surrogate", "&#xD800;", std::nullopt},
                      ReferenceRow{"BeyondUnicode", "&#99999999999;", std::nullopt},
                      ReferenceRow{"Named", "&lt;", "<", 4}, ReferenceRow{"NamedLatin1", "&eacute;", "\xC3\xA9", 8},
                      ReferenceRow{"OldNameWithoutSemicolon", "&ampx", "&", 4},
                      ReferenceRow{"OldCapitalName", "&AMP;", "&", 5},
                      ReferenceRow{"LongestNameWins", "&commat;", "@", 8},
                      ReferenceRow{"NewNameNeedsItsSemicolon", "&excl", std::nullopt},
                      ReferenceRow{"NewName", "&excl;", "!", 6}, ReferenceRow{"UnknownName", "&bogus;", std::nullopt},
                      ReferenceRow{"NameIsCaseSensitive", "&Amp;", std::nullopt},
                      ReferenceRow{"NotAnAmpersand", "amp;", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tv
