#include "radio/radio_text.h"

#include "shell/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tv {

void PrintTo(const RadioTag& tag, std::ostream* os)
{
    *os << "{type " << tag.type << ", start " << tag.start << ", length " << tag.length << "}";
}

namespace {

std::string words(int count, const std::string& word)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? " " : "") + word;
    return text;
}

struct CutRow {
    const char* name;
    std::string text;
    RadioCharset charset;
    std::size_t limit;
    std::string cut;
};

class CutToLimit : public ::testing::TestWithParam<CutRow> {};

TEST_P(CutToLimit, KeepsWholeWordsThatFitAndNeverPartsACharacter)
{
    const RadioCharacters cut = cutToLimit(toRadioCharset(GetParam().text, GetParam().charset), GetParam().limit);
    EXPECT_EQ(cut.bytes, GetParam().cut);
    EXPECT_LE(cut.length(), GetParam().limit);
    if (GetParam().charset == RadioCharset::Utf8) {
        EXPECT_TRUE(text::isValidUtf8(cut.bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CutToLimit,
    ::testing::Values(
        CutRow{"FitsAsItIs", "Abba - Waterloo", RadioCharset::Ascii, 64, "Abba - Waterloo"},
        // 13 words of 4 letters: the 13th would end at 64, the 14th not.
        CutRow{"CutAtTheLastBlankThatFits", words(14, "abcd"), RadioCharset::Ascii, 64, words(13, "abcd")},
        CutRow{"WordEndingAtTheLimitStays", words(11, "abcd") + " abcdefghi jk", RadioCharset::Ascii, 64,
               words(11, "abcd") + " abcdefghi"},
        CutRow{"OneWordLongerThanTheLimit", std::string(80, 'x'), RadioCharset::Ascii, 64, std::string(64, 'x')},
        CutRow{"FirstWordLongerThanTheLimit", std::string(70, 'x') + " y", RadioCharset::Ascii, 64, std::string(64, 'x')},
        CutRow{"BlanksAtTheEndsTrimmed", "   Abba - Waterloo   ", RadioCharset::Ascii, 64, "Abba - Waterloo"},
        CutRow{"TrimmedAfterTheCut", words(12, "abcd") + "     abcdefghij", RadioCharset::Ascii, 64, words(12, "abcd")},
        CutRow{"TwoByteCharactersAtTheEdge", words(40, "\xC3\xB6\xC3\xB6"), RadioCharset::Utf8, 64,
               words(21, "\xC3\xB6\xC3\xB6")},
        CutRow{"ThreeByteWordAtTheEdge", std::string(63, 'a') + "\xE6\x9D\xB1\xE6\x9D\xB1", RadioCharset::Utf8, 64,
               std::string(63, 'a') + "\xE6\x9D\xB1"},
        CutRow{"EbuCountsCharactersNotUtf8Bytes", "   " + words(30, "\xC3\xA9\xC3\xA9"), RadioCharset::Ebu, 64,
               words(21, "\x82\x82")},
        CutRow{"SpelledOutLettersCount", words(30, "\xC3\x9F\xC3\x9F"), RadioCharset::Ascii, 64, words(13, "ssss")},
        CutRow{"DynamicLabelLimit", words(40, "abcd"), RadioCharset::Utf8, 128, words(25, "abcd")},
        CutRow{"NothingLeft", "   ", RadioCharset::Ascii, 64, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct TagRow {
    const char* name;
    std::string artist;
    std::string title;
    RadioTextRules rules;
    std::string text;
    std::vector<RadioTag> tags;
};

RadioTextRules rules(RadioCharset charset, std::size_t limit = kRadioTextLimit,
                     std::string pattern = "{artist} - {title}")
{
    return {std::move(pattern), charset, limit};
}

class RadioTextTags : public ::testing::TestWithParam<TagRow> {};

TEST_P(RadioTextTags, PointAtTheFieldsAsTheyStandInTheTextSent)
{
    const TagRow& row = GetParam();
    const RadioText text = makeRadioText({row.artist, row.title, ""}, true, row.rules, false);
    EXPECT_EQ(text.error, "");
    EXPECT_EQ(text.bytes, row.text);
    EXPECT_EQ(text.tags, row.tags);

    // Whatever the row expects: a tag lies inside the text, and the letters it
    // points at are its field's, whole or cut where the text ends.
    EXPECT_LE(text.length, static_cast<int>(row.rules.limit));
    const RadioCharacters characters = toRadioCharset(text.bytes, RadioCharset::Utf8);
    for (const RadioTag& tag : text.tags) {
        ASSERT_GE(tag.start, 0);
        ASSERT_GT(tag.length, 0);
        ASSERT_LE(tag.start + tag.length, text.length);
        const std::string& field = tag.type == kItemArtist ? row.artist : row.title;
        const std::string fieldSent = text::trim(toRadioCharset(field, row.rules.charset).bytes);
        const auto start = static_cast<std::size_t>(tag.start);
        const auto length = static_cast<std::size_t>(tag.length);
        // Every set but UTF-8 takes one byte a character.
        const std::string_view letters = row.rules.charset == RadioCharset::Utf8
                                             ? characters.slice(start, length)
                                             : std::string_view(text.bytes).substr(start, length);
        EXPECT_TRUE(fieldSent.starts_with(letters)) << "tag " << tag.type << " points at \"" << letters << "\"";
        const bool cutShort = tag.start + tag.length == text.length;
        if (!cutShort) {
            EXPECT_EQ(letters, fieldSent);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RadioTextTags,
    ::testing::Values(
        TagRow{"Plain", "Abba", "Waterloo", rules(RadioCharset::Ebu), "Abba - Waterloo",
               {{kItemArtist, 0, 4}, {kItemTitle, 7, 8}}},
        TagRow{"TitleCutInPart", "Abba", words(40, "Waterloo"), rules(RadioCharset::Ebu),
               "Abba - " + words(6, "Waterloo"), {{kItemArtist, 0, 4}, {kItemTitle, 7, 53}}},
        TagRow{"TitleCutAway", std::string(30, 'a') + " " + std::string(30, 'b'), "Waterloo", rules(RadioCharset::Ebu),
               std::string(30, 'a') + " " + std::string(30, 'b') + " -", {{kItemArtist, 0, 61}}},
        TagRow{"ArtistOfOneLongWordCutInPart", std::string(80, 'x'), "Waterloo", rules(RadioCharset::Ebu),
               std::string(64, 'x'), {{kItemArtist, 0, 64}}},
        TagRow{"SpelledOutLetters", "\xC5\x81ukasz \xC5\xBBuk", "Stra\xC3\x9F" "e", rules(RadioCharset::Ascii),
               "Lukasz Zuk - Strasse", {{kItemArtist, 0, 10}, {kItemTitle, 13, 7}}},
        TagRow{"EbuAccents", "Sigur R\xC3\xB3s", "Hopp\xC3\xADpolla", rules(RadioCharset::Ebu),
               "Sigur R\x86s - Hopp\x84polla", {{kItemArtist, 0, 9}, {kItemTitle, 12, 10}}},
        TagRow{"EmptyArtist", "", "Waterloo", rules(RadioCharset::Ebu), "- Waterloo", {{kItemTitle, 2, 8}}},
        TagRow{"EmptyTitle", "Abba", "", rules(RadioCharset::Ebu), "Abba -", {{kItemArtist, 0, 4}}},
        TagRow{"ArtistOutsideEveryTable", "\xE6\x9D\xB1\xE4\xBA\xAC\xE4\xBA\x8B\xE5\xA4\x89", "Hi", rules(RadioCharset::Ebu),
               "- Hi", {{kItemTitle, 2, 2}}},
        TagRow{"BlanksAroundAField", "  Abba ", "Waterloo\t", rules(RadioCharset::Ebu), "Abba  - Waterloo",
               {{kItemArtist, 0, 4}, {kItemTitle, 8, 8}}},
        TagRow{"ControlCharactersInAField", "Ab\x01" "ba", "Water\x1Bloo", rules(RadioCharset::Ebu), "Abba - Waterloo",
               {{kItemArtist, 0, 4}, {kItemTitle, 7, 8}}},
        TagRow{"TitleFirstTemplate", "Abba", "Waterloo", rules(RadioCharset::Ebu, kRadioTextLimit, "Now: {title} by {artist}"),
               "Now: Waterloo by Abba", {{kItemArtist, 17, 4}, {kItemTitle, 5, 8}}},
        TagRow{"CyrillicDynamicLabel", "\xD0\x9C\xD1\x83\xD0\xBC\xD0\xB8\xD0\xB9", "\xD0\x92\xD0\xBB\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xBE\xD0\xBA",
               rules(RadioCharset::Utf8, kDynamicLabelLimit),
               "\xD0\x9C\xD1\x83\xD0\xBC\xD0\xB8\xD0\xB9 - \xD0\x92\xD0\xBB\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xBE\xD0\xBA",
               {{kItemArtist, 0, 5}, {kItemTitle, 8, 11}}},
        TagRow{"LongDynamicLabel", words(20, "Abba"), words(20, "Waterloo"), rules(RadioCharset::Utf8, kDynamicLabelLimit),
               words(20, "Abba") + " - " + words(3, "Waterloo"), {{kItemArtist, 0, 99}, {kItemTitle, 102, 26}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MakeRadioText, FlipsTheToggleWithEachSongAndRunsOnlyForASong)
{
    const RadioTextRules ebu = rules(RadioCharset::Ebu);
    const RadioText first = makeRadioText({"Abba", "Waterloo", ""}, true, ebu, false);
    EXPECT_TRUE(first.running);
    EXPECT_TRUE(first.toggle);
    const RadioText second = makeRadioText({"Abba", "SOS", ""}, true, ebu, first.toggle);
    EXPECT_TRUE(second.running);
    EXPECT_FALSE(second.toggle);

    const RadioText custom = makeRadioText({"", "", "Radio Trackvane \xE2\x80\x93 the hits"}, false, ebu, second.toggle);
    EXPECT_EQ(custom.bytes, "Radio Trackvane - the hits");
    EXPECT_EQ(custom.length, 26);
    EXPECT_FALSE(custom.running);
    EXPECT_FALSE(custom.toggle);
    EXPECT_TRUE(custom.tags.empty());
}

TEST(MakeRadioText, TellsABrokenTemplateAndSendsNothing)
{
    const RadioText text = makeRadioText({"Abba", "Waterloo", ""}, true, rules(RadioCharset::Ebu, 64, "{artist} - {album}"), false);
    EXPECT_EQ(text.bytes, "");
    EXPECT_FALSE(text.running);
    EXPECT_NE(text.error.find("{album}"), std::string::npos) << text.error;
}

} // namespace
} // namespace tv
