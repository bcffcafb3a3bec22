/*
 * Tests SecretMask and maskSecrets, which replace each stretch of text a reader would take as a
 * held secret with four asterisks. The parameterised test holds every sample secret and writes
 * each one in every form listed in kForms: plain, percent-encoded in either hex case or from
 * Windows-1252, form-encoded, or as decimal, hex or named HTML references. It then checks masked
 * and the length-capped quoted at each offset around the cut. A table then pins down readings that
 * must or must not be masked, and a last test shows hold replacing and forgetting a value by name.
 */
#include "shell/secret_mask.h"

#include "shell/charsets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tv {
namespace {

// The secrets the program holds, by the names the settings give them; each holds a character that has an HTML name.
const std::vector<std::pair<std::string, std::string>> kSecrets{
    {"Password2", "s3cr&t pass"},
    {"WebPassword", "web<Pw>d!"},
    {"365PassWord", "live 365 \"pw\""},
    {"TuneInPartnerKey", "k&y secret"},
    {"AmazonToken", "4QKWT8NZR2MVBXDHL7CP"},
    {"WebhookPassword3", "Caf\xC3\xA9 cr\xC3\xA8me"},
};

// Formats each byte on its own, so "%%%02X" turns byte 0x41 into %41. The cast to unsigned char
// keeps bytes above 0x7F from formatting as negative numbers, and hex fits a percent sign, two
// digits and the terminator.
std::string percentEncoded(const std::string& bytes, const char* format)
{
    std::string out;
    for (const char byte : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, format, static_cast<unsigned char>(byte));
        out += hex;
    }
    return out;
}

// Each character of `text` (UTF-8) written by `write`.
template <typename Write>
std::string byCharacter(const std::string& text, Write write)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // Steps by the length of each UTF-8 sequence, so write sees one whole character: its code
        // point and its original bytes.
        const std::size_t length = charsets::utf8SequenceLength(text, i);
        out += write(charsets::decodeUtf8(text, i), text.substr(i, length));
        i += length;
    }
    return out;
}

std::string numericReferences(const std::string& text, const char* format)
{
    return byCharacter(text, [format](char32_t code, const std::string&) {
        char reference[16];
        // Formats the code point rather than the bytes, so with "&#%u;" the character '!' becomes
        // &#33;.
        std::snprintf(reference, sizeof reference, format, static_cast<unsigned>(code));
        return std::string(reference);
    });
}

std::string namedReferences(const std::string& text)
{
    // Characters missing from this switch pass through as their original bytes, so only some
    // characters of a secret turn into named references.
    return byCharacter(text, [](char32_t code, const std::string& character) -> std::string {
        switch (code) {
        case U'&': return "&amp;";
        case U'<': return "&lt;";
        case U'>': return "&gt;";
        case U'"': return "&quot;";
        case U'!': return "&excl;";
        case U'\u00E9': return "&eacute;";
        case U'\u00E8': return "&egrave;";
        default: return character;
        }
    });
}

// A blank becomes '+', and every other byte, letters included, is percent-encoded in upper-case
// hex, so "k y" becomes %6B+%79.
std::string formEncoded(const std::string& bytes)
{
    std::string out;
    for (const char byte : bytes)
        out += byte == ' ' ? std::string("+") : percentEncoded(std::string(1, byte), "%%%02X");
    return out;
}

struct Form {
    const char* name;
    std::string (*write)(const std::string& secret);
};

// Each entry writes a secret the way it may appear in text. The test picks entries by index, and
// each name becomes part of a test name.
const Form kForms[]{
    {"Plain", [](const std::string& s) { return s; }},
    {"PercentUpper", [](const std::string& s) { return percentEncoded(s, "%%%02X"); }},
    {"PercentLower", [](const std::string& s) { return percentEncoded(s, "%%%02x"); }},
    {"PercentWindows1252", [](const std::string& s) { return percentEncoded(charsets::toWindows1252(s), "%%%02x"); }},
    {"FormEncoded", formEncoded},
    {"DecimalReferences", [](const std::string& s) { return numericReferences(s, "&#%u;"); }},
    {"HexReferences", [](const std::string& s) { return numericReferences(s, "&#x%X;"); }},
    {"NamedReferences", namedReferences},
};

// Length cap passed to quoted; offsets are chosen so the secret ends before this point, straddles
// it, or starts just after it.
constexpr std::size_t kCut = 200;

class EverySecretInEveryForm : public ::testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

TEST_P(EverySecretInEveryForm, IsHiddenWholeAtEveryOffsetAroundTheCut)
{
    SecretMask mask;
    for (const auto& [name, value] : kSecrets)
        mask.hold(name, value);
    const std::string secret = kSecrets[std::get<0>(GetParam())].second;
    const std::string written = kForms[std::get<1>(GetParam())].write(secret);
    const std::string after(300, '.');
    // For a written form of 20 bytes, offsets run from 178 to 202, moving it from ending two bytes
    // before the cut, across the cut, to just past it. A form longer than 198 bytes starts at 0.
    const std::size_t first = kCut > written.size() + 2 ? kCut - written.size() - 2 : 0;
    for (std::size_t offset = first; offset <= kCut + 2; ++offset) {
        const std::string before(offset, '.');
        // quoted must equal the fully masked text cut to kCut bytes, so a secret crossing the cut
        // leaves no part of itself in the quoted text.
        EXPECT_EQ(mask.quoted(before + written + after, kCut), (before + "****" + after).substr(0, kCut))
            << written << " at " << offset;
        EXPECT_EQ(mask.masked(before + written + after), before + "****" + after) << written << " at " << offset;
    }
}

INSTANTIATE_TEST_SUITE_P(Secrets, EverySecretInEveryForm,
                         ::testing::Combine(::testing::Range<std::size_t>(0, kSecrets.size()),
                                            ::testing::Range<std::size_t>(0, std::size(kForms))),
                         [](const auto& info) {
                             // Test names are the secret's settings name followed by the form's
                             // name.
                             return kSecrets[std::get<0>(info.param)].first + kForms[std::get<1>(info.param)].name;
                         });

struct MaskRow {
    const char* name;
    std::vector<std::string> secrets;
    std::string text;
    std::string masked;
};

void PrintTo(const MaskRow& row, std::ostream* os)
{
    *os << row.name;
}

class MaskTable : public ::testing::TestWithParam<MaskRow> {};

TEST_P(MaskTable, MasksWhatAReaderWouldReadAsASecret)
{
    // Views into the row's own strings, which outlive the maskSecrets call.
    const std::vector<std::string_view> secrets(GetParam().secrets.begin(), GetParam().secrets.end());
    EXPECT_EQ(maskSecrets(GetParam().text, secrets), GetParam().masked);
}

// Secrets as short as "pass" or "abc" mask nothing, even inside "password". Overlapping matches
// merge into one "****". One secret is matched even when its characters mix percent escapes, '+'
// and references, and whether a '%' or '&' in it stands literally or encoded. Letter case counts,
// and a match cut short by a broken escape is left alone.
INSTANTIATE_TEST_SUITE_P(
    Readings, MaskTable,
    ::testing::Values(
        MaskRow{"NoSecretLeavesEveryByte", {}, "a%41&amp;\xE9\r\n+", "a%41&amp;\xE9\r\n+"},
        MaskRow{"OtherTextLeavesEveryByte", {"hunter22"}, "user%20x&amp;y hunter2", "user%20x&amp;y hunter2"},
        MaskRow{"ShortSecretsGarbleNothing", {"pass", "abc"}, "FTP asking for password", "FTP asking for password"},
        MaskRow{"EachPlaceMasked", {"hunter22"}, "hunter22 and hunter%32%32.", "**** and ****."},
        MaskRow{"OverlappingSecretsAreOneStretch", {"abcdefgh", "efghijkl"}, "<abcdefghijkl>", "<****>"},
        MaskRow{"MixedForms", {"k&y secret"}, "key=k%26y+s&#101;&#x63;ret;", "key=****;"},
        MaskRow{"LegacyNameWithoutSemicolon", {"k&y secret"}, "k&ampy secret", "****"},
        MaskRow{"PercentOfTheSecretAsItStands", {"50%off-now"}, "50%off-now 50%25off-now", "**** ****"},
        MaskRow{"ReferenceOfTheSecretAsItStands", {"a&amp;b-cd"}, "a&amp;b-cd", "****"},
        MaskRow{"Windows1252ReferenceRange", {"\xE2\x82\xAC" "uro-pw"}, "&#128;uro-pw &euro;uro-pw", "**** ****"},
        MaskRow{"HeldInWindows1252ReadAsUtf8", {"Caf\xE9-pw"}, "Caf%C3%A9-pw Caf&eacute;-pw", "**** ****"},
        MaskRow{"LetterCaseOfTheSecretMatters", {"Secret-pw"}, "secret-pw", "secret-pw"},
        MaskRow{"CutShortIsNotTheSecret", {"hunter22"}, "hunter2%3", "hunter2%3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SecretMask, ANewValueReplacesTheOldAndAnEmptyOneForgetsIt)
{
    SecretMask mask;
    // Typed letter by letter: every beginning of the password is saved on the way.
    for (const std::string typed : {"hunte", "hunter", "hunter2"})
        mask.hold("WebPassword", typed);
    // Each hold under the same name replaces the earlier value, so only the last one, hunter2, is
    // masked.
    EXPECT_EQ(mask.masked("hunte hunter hunter2"), "hunte hunter ****");

    mask.hold("WebPassword", "");
    // Holding an empty value forgets the name, so the old password shows again.
    EXPECT_EQ(mask.masked("hunter2"), "hunter2");
}

} // namespace
} // namespace tv
