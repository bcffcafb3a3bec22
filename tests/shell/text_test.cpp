/*
 * Tests the text helpers on strings that may be UTF-8, Windows-1252 or a mix of both within one
 * text. Table tests fix case conversion and the case-blind find and compare, which decide the
 * encoding character by character, so a letter in one encoding does not match the same letter or
 * byte pair in the other. Property tests run findIgnoreCase and equalsIgnoreCase over seeded
 * random mixed bytes. One of them checks every equal pair against ReferenceReader, a separate
 * reading through the C library's UTF-8 decoder and iconv. Direct checks cover split, trim and
 * window.
 */
#include "shell/text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <iconv.h>
#include <locale.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tv::text {
namespace {

// Expected outputs of toUpper, toLower and properCase for the same input.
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
    // Only toUpper's byte count is compared with the input's.
    EXPECT_EQ(toUpper(row.input).size(), row.input.size());
    // Invalid input need not give valid UTF-8, so validity is required only when the input was
    // valid.
    if (isValidUtf8(row.input)) {
        EXPECT_TRUE(isValidUtf8(toUpper(row.input)));
        EXPECT_TRUE(isValidUtf8(toLower(row.input)));
        EXPECT_TRUE(isValidUtf8(properCase(row.input)));
    }
}

// properCase capitalises after blanks and control separators, a NUL byte included, but not after
// an apostrophe, slash or parenthesis, as in O'brien and Ac/dc. The separators row passes an
// explicit length of 15 so the embedded NUL stays in the string. A lone lead byte is cased as
// Windows-1252, as the truncated row shows.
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
    // The match is found at byte 4 whatever the letter case of either side.
    EXPECT_EQ(findIgnoreCase("abc Listener PEAK", "listener peak"), 4u);
    // A start position past the end gives npos rather than an error.
    EXPECT_EQ(findIgnoreCase("abc", "b", 5), std::string::npos);
    EXPECT_TRUE(startsWithIgnoreCase("HTTP://host", "http://"));
    // Replacement is case-blind as well, so "OF" and "of" both become "-".
    EXPECT_EQ(replaceAll("a OF b of c", "of", "-"), "a - b - c");
}

// ---- Texts that mix UTF-8 and Windows-1252 ----

struct MixedFindRow {
    const char* name;
    std::string haystack;
    std::string needle;
    // Expected byte offset of the first match, or npos.
    std::size_t found;
};

void PrintTo(const MixedFindRow& row, std::ostream* out)
{
    *out << row.name;
}

class MixedFindTable : public ::testing::TestWithParam<MixedFindRow> {};

TEST_P(MixedFindTable, DecidesTheEncodingCharacterByCharacter)
{
    const MixedFindRow& row = GetParam();
    EXPECT_EQ(findIgnoreCase(row.haystack, row.needle), row.found);
    // containsIgnoreCase must agree with findIgnoreCase on every row.
    EXPECT_EQ(containsIgnoreCase(row.haystack, row.needle), row.found != std::string::npos);
}

// Mixes a stray single byte with UTF-8 text, so one haystack needs both readings; the song starts
// at byte 34 because the stray byte counts once.
const std::string kStatusWithStrayByte = "<p>Caf\xE9 del Mar</p> Current Song: Beyonc\xC3\xA9 - Halo";

// Offsets are in bytes. A needle byte may match inside or at the start of a UTF-8 sequence, but a
// non-ASCII byte never folds to an ASCII letter, so "ab" is not found. An empty needle is found at
// 0.
INSTANTIATE_TEST_SUITE_P(
    Text, MixedFindTable,
    ::testing::Values(
        MixedFindRow{"utf8_song_on_a_page_with_a_cp1252_byte", kStatusWithStrayByte, "Beyonc\xC3\xA9 - Halo", 34},
        MixedFindRow{"the_same_in_other_case", kStatusWithStrayByte, "BEYONC\xC3\x89 - HALO", 34},
        MixedFindRow{"cp1252_word_on_the_same_page", kStatusWithStrayByte, "CAF\xC9", 3},
        MixedFindRow{"cp1252_song_on_a_utf8_page", "Caf\xC3\xA9: Beyonc\xE9 - Halo", "beyonc\xC9", 7},
        MixedFindRow{"utf8_letter_is_not_a_cp1252_pair", "x\xE3\x89y", "\xC3\xA9", std::string::npos},
        MixedFindRow{"cp1252_pair_is_not_a_utf8_letter", "x\xC3\xA9y", "\xE3\x89", std::string::npos},
        MixedFindRow{"byte_inside_a_utf8_sequence", "\xC3\xA9", "\xA9", 1},
        MixedFindRow{"lead_byte_of_a_utf8_sequence", "\xC3\xA9", "\xC3", 0},
        MixedFindRow{"ascii_needle_skips_non_ascii", "\xC1" "b\xE1" "B", "ab", std::string::npos},
        MixedFindRow{"greek_in_both_cases", "\xCE\x9F\xCE\x94\xCE\xA5\xCE\xA3", "\xCE\xB4\xCF\x85\xCF\x82", 2},
        MixedFindRow{"empty_needle", "abc", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct MixedEqualRow {
    const char* name;
    std::string a;
    std::string b;
    bool equal;
};

void PrintTo(const MixedEqualRow& row, std::ostream* out)
{
    *out << row.name;
}

class MixedEqualTable : public ::testing::TestWithParam<MixedEqualRow> {};

TEST_P(MixedEqualTable, EqualOnlyWhenTheyDifferInLetterCase)
{
    const MixedEqualRow& row = GetParam();
    EXPECT_EQ(equalsIgnoreCase(row.a, row.b), row.equal);
    // Both argument orders are checked, so the comparison must be symmetric.
    EXPECT_EQ(equalsIgnoreCase(row.b, row.a), row.equal);
}

// Each character must match in the same encoding, so the same letter written in each encoding is
// unequal. A text may still switch encodings from character to character, as in
// both_encodings_in_one_text, and two single bytes do not equal one two-byte sequence.
INSTANTIATE_TEST_SUITE_P(
    Text, MixedEqualTable,
    ::testing::Values(MixedEqualRow{"cp1252_pair_against_utf8_letter", "\xE3\x89", "\xC3\xA9", false},
                      MixedEqualRow{"utf8_letters", "\xC3\xA9", "\xC3\x89", true},
                      MixedEqualRow{"cp1252_letters", "\xE9", "\xC9", true},
                      MixedEqualRow{"same_letter_other_encoding", "Caf\xE9", "Caf\xC3\xA9", false},
                      MixedEqualRow{"both_encodings_in_one_text", "caf\xE9 \xC3\xA9t\xC3\xA9",
                                    "CAF\xC9 \xC3\x89T\xC3\x89", true},
                      MixedEqualRow{"cp1252_letter_after_utf8", "\xC3\xA9\xE9", "\xC3\x89\xC9", true},
                      MixedEqualRow{"cp1252_y_diaeresis", "\xFF", "\x9F", true},
                      MixedEqualRow{"utf8_y_diaeresis", "\xC3\xBF", "\xC5\xB8", true},
                      MixedEqualRow{"cp1252_against_utf8_y_diaeresis", "\xFF\xFF", "\xC5\xB8", false},
                      MixedEqualRow{"different_songs", "Halo", "Hal0", false}),
    [](const auto& info) { return std::string(info.param.name); });

// An independent reading of mixed text for the properties below: the C
// library's UTF-8 decoder where it takes a sequence, otherwise one byte
// converted from Windows-1252 by iconv.
class ReferenceReader final {
public:
    // utf8 records which reading took the bytes, code is the resulting wide character and bytes
    // are the raw bytes read.
    struct Char {
        bool utf8;
        wchar_t code;
        std::string bytes;
    };

    // newlocale and iconv_open may fail; their failure values are kept and checked by usable, so
    // the property test skips instead of crashing.
    ReferenceReader()
        : m_locale(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)), m_cp1252(iconv_open("WCHAR_T", "WINDOWS-1252"))
    {
    }
    ~ReferenceReader()
    {
        if (m_locale)
            freelocale(m_locale);
        // iconv_open reports failure as (iconv_t)-1, so only a converter that really opened is
        // closed.
        if (m_cp1252 != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cp1252);
    }
    bool usable() const { return m_locale && m_cp1252 != reinterpret_cast<iconv_t>(-1); }

    std::vector<Char> read(const std::string& s)
    {
        // uselocale switches only the calling thread to C.UTF-8 so mbrtowc decodes UTF-8, and the
        // previous locale is restored before returning.
        const locale_t previous = uselocale(m_locale);
        std::vector<Char> chars;
        for (std::size_t i = 0; i < s.size();) {
            // A fresh state for each character keeps a rejected sequence from affecting the next
            // one.
            std::mbstate_t state{};
            wchar_t code = 0;
            const std::size_t length = std::mbrtowc(&code, s.data() + i, s.size() - i, &state);
            const auto byte = static_cast<unsigned char>(s[i]);
            // Only a high lead byte that decodes as 2 to 4 bytes counts as UTF-8. ASCII, a NUL
            // (length 0) and invalid or incomplete sequences, reported as (size_t)-1 or -2, all
            // fall through to one Windows-1252 byte.
            if (byte >= 0x80 && length >= 2 && length <= 4) {
                chars.push_back({true, code, s.substr(i, length)});
                i += length;
            } else {
                chars.push_back({false, fromCp1252(s[i]), s.substr(i, 1)});
                ++i;
            }
        }
        uselocale(previous);
        return chars;
    }

    // Whether two characters are one letter in two cases, by the C library.
    bool sameLetter(const Char& x, const Char& y)
    {
        const locale_t previous = uselocale(m_locale);
        // Characters read in different encodings never count as one letter, as the equality table
        // requires.
        const bool same = x.utf8 == y.utf8 && (std::towupper(x.code) == std::towupper(y.code) ||
                                               std::towlower(x.code) == std::towlower(y.code));
        uselocale(previous);
        return same;
    }

private:
    wchar_t fromCp1252(char byte)
    {
        char in[1] = {byte};
        wchar_t out[1] = {0};
        char* inAt = in;
        std::size_t inLeft = 1;
        char* outAt = reinterpret_cast<char*>(out);
        std::size_t outLeft = sizeof out;
        // Resets the converter's state before each byte, so a failed conversion cannot carry over.
        iconv(m_cp1252, nullptr, nullptr, nullptr, nullptr);
        // Bytes Windows-1252 leaves unassigned keep their own value.
        if (iconv(m_cp1252, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1))
            return static_cast<wchar_t>(static_cast<unsigned char>(byte));
        // On success exactly one wide character was written into out.
        return out[0];
    }

    // Null when C.UTF-8 could not be created.
    locale_t m_locale;
    // (iconv_t)-1 when WINDOWS-1252 is not available.
    iconv_t m_cp1252;
};

// Bytes that make UTF-8 sequences, Windows-1252 letters and near misses.
std::string randomMixedText(std::mt19937& random, std::size_t maxLength)
{
    static const std::string kBytes = "aAeEsS -\xC3\xA9\x89\xE9\xC9\xE3\xFF\x9F\xC5\xB8\xBF\xCE\xCF\xA3\x82\xC2\xAC"
                                      "\xE2\x80\xF0\x9F\x8E\xB5\xD0\xB0\x90\x8A\x9A";
    // Lengths run from 0 to maxLength inclusive, so empty texts do occur.
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, kBytes.size() - 1);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::string text(length(random), ' ');
    for (char& c : text)
        c = random() % 8 == 0 ? static_cast<char>(anyByte(random)) : kBytes[pick(random)];
    return text;
}

TEST(MixedTextProperty, ANeedleStandingInTheTextIsFoundThere)
{
    // A fixed seed makes any failure repeat on the next run.
    std::mt19937 random(7);
    for (int run = 0; run < 20000; ++run) {
        const std::string haystack = randomMixedText(random, 24);
        if (haystack.empty())
            continue;
        const std::size_t at = random() % haystack.size();
        // The needle is a non-empty slice running no further than the text's end: 1 + random() %
        // (size - at) gives 1 to size - at bytes, for example 1 to 3 when size is 10 and at is 7.
        const std::string needle = haystack.substr(at, 1 + random() % (haystack.size() - at));
        const std::size_t first = findIgnoreCase(haystack, needle);
        // An earlier case-blind match may exist, so only first <= at is required.
        ASSERT_LE(first, at) << ::testing::PrintToString(haystack) << " / " << ::testing::PrintToString(needle);
        // Searching from at must find the slice itself at that very position.
        ASSERT_EQ(findIgnoreCase(haystack, needle, at), at) << ::testing::PrintToString(haystack);
        // Whatever was found first must compare equal to the needle, which ties findIgnoreCase to
        // equalsIgnoreCase.
        ASSERT_TRUE(equalsIgnoreCase(haystack.substr(first, needle.size()), needle));
    }
}

TEST(MixedTextProperty, TextsAreEqualOnlyWhenTheyDifferInLetterCase)
{
    ReferenceReader reference;
    if (!reference.usable())
        GTEST_SKIP() << "needs the C.UTF-8 locale and iconv's WINDOWS-1252";
    std::mt19937 random(11);
    int equalPairs = 0;
    for (int run = 0; run < 40000; ++run) {
        const std::string a = randomMixedText(random, 6);
        std::string b = a;
        // Mostly one byte changed, so that many pairs are near misses.
        if (!b.empty() && random() % 4 != 0)
            b[random() % b.size()] = randomMixedText(random, 1).append(" ")[0];
        // Only pairs that equalsIgnoreCase accepts are checked, so this test guards against
        // accepting too much, not too little.
        if (!equalsIgnoreCase(a, b))
            continue;
        ++equalPairs;
        const auto x = reference.read(a);
        const auto y = reference.read(b);
        // Equal texts must read as the same number of characters under the reference reading.
        ASSERT_EQ(x.size(), y.size()) << ::testing::PrintToString(a) << " / " << ::testing::PrintToString(b);
        // Each character pair must be byte-identical or one letter in two cases within the same
        // encoding.
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_TRUE(x[i].bytes == y[i].bytes || reference.sameLetter(x[i], y[i]))
                << ::testing::PrintToString(a) << " / " << ::testing::PrintToString(b) << " at character " << i;
    }
    // About a quarter of the 40000 runs leave b unchanged, roughly 10000 equal pairs, so going
    // past 10000 also needs some changed pairs to be accepted.
    EXPECT_GT(equalPairs, 10000);
}

TEST(MixedTextProperty, AsciiCaseChangesNeverMakeTextsUnequal)
{
    std::mt19937 random(13);
    for (int run = 0; run < 20000; ++run) {
        const std::string a = randomMixedText(random, 16);
        std::string b = a;
        for (char& c : b)
            if (std::isalpha(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80 && random() % 2)
                c = static_cast<char>(c ^ 0x20);
        ASSERT_TRUE(equalsIgnoreCase(a, b)) << ::testing::PrintToString(a) << " / " << ::testing::PrintToString(b);
    }
}

TEST(Text, SplitsLikeTheStoredFormsExpect)
{
    // Empty text gives no pieces at all, not one empty piece.
    EXPECT_TRUE(split("", "/").empty());
    EXPECT_EQ(split("a", "/"), (std::vector<std::string>{"a"}));
    // Empty pieces between separators and after a trailing separator are kept.
    EXPECT_EQ(split("a//b/", "/"), (std::vector<std::string>{"a", "", "b", ""}));
    // The separator is matched case-blindly, so "of" splits "3 OF 32".
    EXPECT_EQ(split("3 OF 32", "of"), (std::vector<std::string>{"3 ", " 32"}));
}

TEST(Text, TrimsBlanksOnlyAndCutsWindows)
{
    // Only spaces are trimmed, so the tab stops trimming at the end and stays.
    EXPECT_EQ(trim("  a b \t "), "a b \t");
    EXPECT_EQ(trim("   "), "");
    // The start is zero-based, so start 2 with count 3 gives "cde". A count past the end is
    // clipped, and a start at the end gives an empty text.
    EXPECT_EQ(window("abcdef", 2, 3), "cde");
    EXPECT_EQ(window("abcdef", 4, 10), "ef");
    EXPECT_EQ(window("abc", 3, 2), "");
}

} // namespace
} // namespace tv::text
