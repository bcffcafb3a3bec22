#include "shell/html_references.h"

#include "shell/charsets.h"
#include "shell/text.h"

#include <algorithm>
#include <iterator>

namespace tv {
namespace {

// The names of U+00A0 to U+00FF, in order: HTML's old set, which a browser still reads without the ";".
constexpr std::string_view kLatin1Names[]{
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
static_assert(std::size(kLatin1Names) == 0x100 - 0xA0);

struct Name {
    std::string_view name;
    char32_t code;
    bool semicolonOptional;
};

// The names of the ASCII characters that have one, the old set's spellings in capitals, and the euro sign.
constexpr Name kOtherNames[]{
    {"amp", U'&', true},        {"AMP", U'&', true},      {"lt", U'<', true},          {"LT", U'<', true},
    {"gt", U'>', true},         {"GT", U'>', true},       {"quot", U'"', true},        {"QUOT", U'"', true},
    {"COPY", 0xA9, true},       {"REG", 0xAE, true},      {"Tab", U'\t', false},       {"NewLine", U'\n', false},
    {"excl", U'!', false},      {"num", U'#', false},     {"dollar", U'$', false},     {"percnt", U'%', false},
    {"apos", U'\'', false},     {"lpar", U'(', false},    {"rpar", U')', false},       {"ast", U'*', false},
    {"midast", U'*', false},    {"plus", U'+', false},    {"comma", U',', false},      {"period", U'.', false},
    {"sol", U'/', false},       {"colon", U':', false},   {"semi", U';', false},       {"equals", U'=', false},
    {"quest", U'?', false},     {"commat", U'@', false},  {"lsqb", U'[', false},       {"lbrack", U'[', false},
    {"bsol", U'\\', false},     {"rsqb", U']', false},    {"rbrack", U']', false},     {"Hat", U'^', false},
    {"lowbar", U'_', false},    {"UnderBar", U'_', false}, {"grave", U'`', false},     {"DiacriticalGrave", U'`', false},
    {"lcub", U'{', false},      {"lbrace", U'{', false},  {"verbar", U'|', false},     {"vert", U'|', false},
    {"VerticalLine", U'|', false}, {"rcub", U'}', false}, {"euro", 0x20AC, false},
};

std::string utf8Of(char32_t code)
{
    // HTML reads 128 to 159 as the characters Windows-1252 puts there.
    if (code >= 0x80 && code < 0xA0)
        return charsets::toUtf8(std::string(1, static_cast<char>(code)));
    std::string utf8;
    charsets::appendUtf8(code, utf8);
    return utf8;
}

std::optional<CharacterReference> numericAt(std::string_view text, std::size_t at)
{
    std::size_t i = at + 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex)
        ++i;
    const std::size_t digitsFrom = i;
    char32_t code = 0;
    for (int digit = 0; i < text.size() && (digit = text::digitValue(text[i], hex ? 16 : 10)) >= 0; ++i)
        code = std::min<char32_t>(code * (hex ? 16 : 10) + static_cast<char32_t>(digit), 0x110000);
    if (i == digitsFrom || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    if (i < text.size() && text[i] == ';')
        ++i;
    return CharacterReference{utf8Of(code), i - at};
}

// The longest name that stands at `at`, as a browser takes it.
std::optional<CharacterReference> namedAt(std::string_view text, std::size_t at)
{
    const std::string_view rest = text.substr(at + 1);
    std::optional<CharacterReference> longest;
    const auto consider = [&](std::string_view name, char32_t code, bool semicolonOptional) {
        if (!rest.starts_with(name))
            return;
        std::size_t length = 1 + name.size();
        if (rest.size() > name.size() && rest[name.size()] == ';')
            ++length;
        else if (!semicolonOptional)
            return;
        if (!longest || length > longest->length)
            longest = CharacterReference{utf8Of(code), length};
    };
    for (std::size_t k = 0; k < std::size(kLatin1Names); ++k)
        consider(kLatin1Names[k], static_cast<char32_t>(0xA0 + k), true);
    for (const Name& name : kOtherNames)
        consider(name.name, name.code, name.semicolonOptional);
    return longest;
}

} // namespace

std::optional<CharacterReference> characterReferenceAt(std::string_view text, std::size_t at)
{
    if (at >= text.size() || text[at] != '&')
        return std::nullopt;
    if (at + 1 < text.size() && text[at + 1] == '#')
        return numericAt(text, at);
    return namedAt(text, at);
}

} // namespace tv
