#include "shell/text.h"

#include "shell/charsets.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace tv::text {
namespace {

// One character as read from the text: its code (a code point in UTF-8 text,
// a byte in Windows-1252 text) and its encoded length.
struct Char {
    char32_t code;
    std::size_t length;
};

// Only pairs whose two forms encode to the same length are mapped, so casing
// never moves a byte position.
char32_t upperCodePoint(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c & ~char32_t{1};
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c % 2 == 0) ? c - 1 : c;
    if (c >= 0x3B1 && c <= 0x3C9)
        return c == 0x3C2 ? 0x3A3 : c - 0x20;
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    return c;
}

char32_t lowerCodePoint(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    if (c == 0x178)
        return 0xFF;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c % 2 == 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return c + 0x20;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return c;
}

unsigned char upperCp1252(unsigned char b)
{
    if (b >= 'a' && b <= 'z')
        return static_cast<unsigned char>(b - 0x20);
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
        return static_cast<unsigned char>(b - 0x20);
    switch (b) {
    case 0x9A: return 0x8A; // š
    case 0x9C: return 0x8C; // œ
    case 0x9E: return 0x8E; // ž
    case 0xFF: return 0x9F; // ÿ
    default: return b;
    }
}

unsigned char lowerCp1252(unsigned char b)
{
    if (b >= 'A' && b <= 'Z')
        return static_cast<unsigned char>(b + 0x20);
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7)
        return static_cast<unsigned char>(b + 0x20);
    switch (b) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return b;
    }
}

// Rewrites every character in place, upper case where `upper` says so given
// whether the character starts a word. The tables keep byte lengths, so
// nothing moves.
template <typename Upper>
void recase(std::span<char> s, Upper upper)
{
    const std::string_view view(s.data(), s.size());
    const bool utf8 = isValidUtf8(view);
    bool wordStart = true;
    std::string encoded;
    for (std::size_t i = 0; i < s.size();) {
        const Char ch = utf8 ? Char{charsets::decodeUtf8(view, i), charsets::utf8SequenceLength(view, i)}
                             : Char{static_cast<unsigned char>(s[i]), 1};
        const bool toUpper = upper(wordStart);
        wordStart = ch.code == 0 || ch.code == U'\t' || ch.code == U'\n' || ch.code == U'\v' ||
                    ch.code == U'\f' || ch.code == U'\r' || ch.code == U' ';
        if (utf8) {
            encoded.clear();
            charsets::appendUtf8(toUpper ? upperCodePoint(ch.code) : lowerCodePoint(ch.code), encoded);
            if (encoded.size() == ch.length)
                std::copy(encoded.begin(), encoded.end(), s.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            const auto b = static_cast<unsigned char>(ch.code);
            s[i] = static_cast<char>(toUpper ? upperCp1252(b) : lowerCp1252(b));
        }
        i += ch.length;
    }
}

template <typename Upper>
std::string recased(std::string_view s, Upper upper)
{
    std::string out(s);
    recase(out, upper);
    return out;
}

bool startsOfWords(bool wordStart)
{
    return wordStart;
}

// What a character compares as when case is ignored: its upper-case form,
// tagged with its encoding, so that a UTF-8 letter never equals a pair of
// Windows-1252 bytes. Decided character by character: a valid UTF-8
// sequence where one stands, otherwise one Windows-1252 byte.
struct FoldedChar {
    std::uint32_t key;
    std::size_t length;
};

FoldedChar foldedCharAt(std::string_view s, std::size_t i)
{
    constexpr std::uint32_t kUtf8Tag = 0x8000'0000;
    const auto b0 = static_cast<unsigned char>(s[i]);
    const std::size_t length = b0 < 0x80 ? 0 : charsets::utf8SequenceLength(s, i);
    if (length == 0)
        return {upperCp1252(b0), 1};
    return {kUtf8Tag | static_cast<std::uint32_t>(upperCodePoint(charsets::decodeUtf8(s, i))), length};
}

unsigned char asciiUpper(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - 0x20) : b;
}

bool isAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

bool isValidUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t length = charsets::utf8SequenceLength(s, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string toUpper(std::string_view s)
{
    return recased(s, [](bool) { return true; });
}

std::string toLower(std::string_view s)
{
    return recased(s, [](bool) { return false; });
}

std::string properCase(std::string_view s)
{
    return recased(s, startsOfWords);
}

void properCaseInPlace(std::span<char> s)
{
    recase(s, startsOfWords);
}

std::string_view trimmedView(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string trim(std::string_view s)
{
    return std::string(trimmedView(s));
}

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size();) {
        const FoldedChar x = foldedCharAt(a, i);
        const FoldedChar y = foldedCharAt(b, i);
        if (x.key != y.key || x.length != y.length)
            return false;
        i += x.length;
    }
    return true;
}

// A match is a window of the haystack that equals the needle ignoring case,
// the window decoded on its own: so a needle that stands byte for byte in the
// haystack is found there, whatever the bytes around it are.
std::size_t findIgnoreCase(std::string_view haystack, std::string_view needle, std::size_t from)
{
    if (from > haystack.size() || needle.size() > haystack.size() - from)
        return std::string_view::npos;
    if (isAscii(needle)) {
        // An ASCII character equals only itself or its other case, so a plain
        // search with ASCII folding is exact here.
        const auto hash = [](char c) { return std::hash<unsigned char>{}(asciiUpper(c)); };
        const auto same = [](char x, char y) { return asciiUpper(x) == asciiUpper(y); };
        const auto at = std::search(haystack.begin() + static_cast<std::ptrdiff_t>(from), haystack.end(),
                                    std::boyer_moore_horspool_searcher(needle.begin(), needle.end(), hash, same));
        return at == haystack.end() && !needle.empty() ? std::string_view::npos
                                                       : static_cast<std::size_t>(at - haystack.begin());
    }
    for (std::size_t at = from; at + needle.size() <= haystack.size(); ++at)
        if (equalsIgnoreCase(haystack.substr(at, needle.size()), needle))
            return at;
    return std::string_view::npos;
}

bool containsIgnoreCase(std::string_view haystack, std::string_view needle)
{
    return findIgnoreCase(haystack, needle) != std::string_view::npos;
}

bool startsWithIgnoreCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && equalsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

std::vector<std::string> split(std::string_view s, std::string_view separator)
{
    std::vector<std::string> pieces;
    if (s.empty())
        return pieces;
    if (separator.empty()) {
        pieces.emplace_back(s);
        return pieces;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = findIgnoreCase(s, separator, start);
        if (at == std::string_view::npos) {
            pieces.emplace_back(s.substr(start));
            return pieces;
        }
        pieces.emplace_back(s.substr(start, at - start));
        start = at + separator.size();
    }
}

std::string replaceAll(std::string_view s, std::string_view what, std::string_view with)
{
    if (what.empty())
        return std::string(s);
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = findIgnoreCase(s, what, start);
        if (at == std::string_view::npos) {
            out.append(s.substr(start));
            return out;
        }
        out.append(s.substr(start, at - start));
        out.append(with);
        start = at + what.size();
    }
}

std::string removeAll(std::string_view s, std::string_view what)
{
    return replaceAll(s, what, {});
}

std::string_view window(std::string_view s, std::size_t start, std::size_t length)
{
    if (start >= s.size())
        return {};
    return s.substr(start, length);
}

int digitValue(char c, int base)
{
    const int value = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    return value < base ? value : -1;
}

} // namespace tv::text
