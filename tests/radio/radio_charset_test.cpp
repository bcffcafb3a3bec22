#include "radio/radio_charset.h"
#include "radio/rds_character_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tv {
namespace {

struct CharsetRow {
    const char* name;
    std::string text;
    RadioCharset charset;
    std::string bytes;
};

class ToRadioCharset : public ::testing::TestWithParam<CharsetRow> {};

TEST_P(ToRadioCharset, WritesEachCharacterInTheSetOrItsNearestLatinLetters)
{
    const RadioCharacters out = toRadioCharset(GetParam().text, GetParam().charset);
    EXPECT_EQ(out.bytes, GetParam().bytes);
    const bool hadQuestionMark = GetParam().text.find('?') != std::string::npos;
    EXPECT_TRUE(hadQuestionMark || out.bytes.find('?') == std::string::npos) << "a character became \"?\"";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ToRadioCharset,
    ::testing::Values(
        CharsetRow{"EbuAscii", "Abba - Waterloo (1974)", RadioCharset::Ebu, "Abba - Waterloo (1974)"},
        CharsetRow{"EbuAccents", "Caf\xC3\xA9 M\xC3\xBCller \xC3\x85se", RadioCharset::Ebu, "Caf\x82 M\x99ller \xE1se"},
        CharsetRow{"EbuSharpS", "Stra\xC3\x9F" "e", RadioCharset::Ebu, "Stra\x8D" "e"},
        CharsetRow{"EbuPolish", "\xC5\x81\xC3\xB3" "d\xC5\xBA", RadioCharset::Ebu, "L\x86" "d\xFD"},
        CharsetRow{"EbuCzech", "\xC5\x98" "eho\xC5\x99", RadioCharset::Ebu, "\xCA" "eho\xDA"},
        CharsetRow{"EbuMoneyAndSigns", "$5 \xE2\x82\xAC" "3 \xC2\xA3" "2", RadioCharset::Ebu, "\xAB" "5 \xA9" "3 \xAA" "2"},
        CharsetRow{"EbuAsciiItLacks", "a~b`c^d", RadioCharset::Ebu, "a-b'cd"},
        CharsetRow{"EbuCyrillic", "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE \xD0\x96\xD1\x83\xD0\xBA", RadioCharset::Ebu, "Kino Zhuk"},
        CharsetRow{"EbuCjkLeftOut", "Tokyo \xE6\x9D\xB1\xE4\xBA\xAC!", RadioCharset::Ebu, "Tokyo !"},
        CharsetRow{"EbuEmojiLeftOut", "Hi \xF0\x9F\x8E\xB5\xF0\x9F\x98\x80", RadioCharset::Ebu, "Hi "},
        CharsetRow{"EbuQuotesAndDashes", "\xE2\x80\x9CYes\xE2\x80\x9D \xE2\x80\x93 it\xE2\x80\x99s\xE2\x80\xA6", RadioCharset::Ebu,
                   "\"Yes\" - it's..."},
        CharsetRow{"ControlsRemovedBreaksBlank", "A\tB\r\nC\x01" "D\x7F" "E\xC2\x85" "F", RadioCharset::Ebu, "A B  CDEF"},
        CharsetRow{"Windows1252Input", "Caf\xE9 \x80", RadioCharset::Ebu, "Caf\x82 \xA9"},
        CharsetRow{"Latin1Accents", "Caf\xC3\xA9 \xC3\x9F", RadioCharset::Latin1, "Caf\xE9 \xDF"},
        CharsetRow{"Latin1Outside", "\xC5\x92uvre \xE2\x82\xAC" "5 \xC5\x81" "\xC3\xB3" "d\xC5\xBA", RadioCharset::Latin1,
                   "OEuvre EUR5 L\xF3" "dz"},
        CharsetRow{"AsciiEverything", "\xC3\x86sir Stra\xC3\x9F" "e \xC3\x98 \xC3\xBE", RadioCharset::Ascii, "AEsir Strasse O th"},
        CharsetRow{"AsciiGreek", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", RadioCharset::Ascii, "Ellada"},
        CharsetRow{"AsciiOnlyOutsideEveryTable", "\xE6\x9D\xB1\xF0\x9F\x8E\xB5", RadioCharset::Ascii, ""},
        CharsetRow{"Utf8KeptControlsRemoved", "\xC5\x81\xC3\xB3" "d\xC5\xBA \xE6\x9D\xB1\x07", RadioCharset::Utf8,
                   "\xC5\x81\xC3\xB3" "d\xC5\xBA \xE6\x9D\xB1"},
        CharsetRow{"Utf8FromWindows1252", "Caf\xE9", RadioCharset::Utf8, "Caf\xC3\xA9"},
        CharsetRow{"Empty", "", RadioCharset::Ebu, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToRadioCharset, MapsEveryCharacterBackToTheSourceCharacterItCameFrom)
{
    // "aßb" in ASCII is "assb": both s come from the ß at byte 1; b stands at byte 3.
    const RadioCharacters ascii = toRadioCharset("a\xC3\x9F" "b", RadioCharset::Ascii);
    ASSERT_EQ(ascii.bytes, "assb");
    std::vector<std::size_t> sources;
    for (const CharacterPlace& c : ascii.characters)
        sources.push_back(c.source);
    EXPECT_EQ(sources, (std::vector<std::size_t>{0, 1, 1, 3}));

    // In UTF-8 a character is a code point, however many bytes it takes.
    const RadioCharacters utf8 = toRadioCharset("\xC5\x81" "a\xE6\x9D\xB1" "b", RadioCharset::Utf8);
    ASSERT_EQ(utf8.length(), 4u);
    EXPECT_EQ(utf8.slice(2, 1), "\xE6\x9D\xB1");
    EXPECT_EQ(utf8.slice(1, 3), "a\xE6\x9D\xB1" "b");
    EXPECT_EQ(utf8.characters[3].source, 6u);
}

TEST(RdsCharacterTable, EveryAssignedByteStandsForOneCharacterAndBack)
{
    for (unsigned b = 0x20; b <= 0xFF; ++b) {
        const char32_t c = rds::characterOfByte(static_cast<unsigned char>(b));
        if (b == 0x7F || b == 0xFF) {
            EXPECT_EQ(c, 0u) << std::hex << b;
            continue;
        }
        ASSERT_NE(c, 0u) << std::hex << b;
        EXPECT_EQ(rds::byteOfCharacter(c), static_cast<unsigned char>(b)) << std::hex << b;
    }
    EXPECT_EQ(rds::characterOfByte(0x0D), 0u);
}

struct TablePlace {
    unsigned byte;
    char32_t character;
};

TEST(RdsCharacterTable, PlacesTheCharactersWhereEn50067PutsThem)
{
    const std::vector<TablePlace> places{
        {0x24, U'\u00A4'}, {0xAB, U'$'},      {0x5E, U'\u2015'}, {0x60, U'\u2016'}, {0x7E, U'\u00AF'},
        {0x80, U'\u00E1'}, {0x8D, U'\u00DF'}, {0x91, U'\u00E4'}, {0x97, U'\u00F6'}, {0x99, U'\u00FC'},
        {0xA9, U'\u20AC'}, {0xAA, U'\u00A3'}, {0xC2, U'\u00C9'}, {0xD1, U'\u00C4'}, {0xD7, U'\u00D6'},
        {0xD9, U'\u00DC'}, {0xE7, U'\u00D8'}, {0xF1, U'\u00E5'}, {0xFD, U'\u017A'}, {0xFE, U'\u0167'},
    };
    for (const TablePlace& place : places)
        EXPECT_EQ(rds::characterOfByte(static_cast<unsigned char>(place.byte)), place.character) << std::hex << place.byte;
}

TEST(RadioCharsetNamed, KnowsTheFourSettingsAndNothingElse)
{
    EXPECT_EQ(radioCharsetNamed("ebu"), RadioCharset::Ebu);
    EXPECT_EQ(radioCharsetNamed("Latin1"), RadioCharset::Latin1);
    EXPECT_EQ(radioCharsetNamed("UTF8"), RadioCharset::Utf8);
    EXPECT_EQ(radioCharsetNamed("ascii"), RadioCharset::Ascii);
    EXPECT_EQ(radioCharsetNamed("utf-8"), std::nullopt);
    EXPECT_EQ(radioCharsetNamed(""), std::nullopt);
}

} // namespace
} // namespace tv
