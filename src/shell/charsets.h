#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Conversions between the two encodings text may come in (see text.h).
namespace tv::charsets {

// The text in UTF-8. Decided character by character, as the text helpers do: a valid UTF-8 sequence stays as it is;
// any other byte is taken as Windows-1252 and written as UTF-8 (the five bytes Windows-1252 leaves unassigned, 0x81
// 0x8D 0x8F 0x90 0x9D, as U+0081 and so on).
std::string toUtf8(std::string_view text);
// Text known to be Windows-1252 (or ISO-8859-1, which it extends) in UTF-8, every byte one character.
std::string fromWindows1252(std::string_view text);

// The text in Windows-1252: a valid UTF-8 sequence becomes its Windows-1252 byte, or "?" when Windows-1252 has none;
// any other byte is already Windows-1252 and stays.
std::string toWindows1252(std::string_view text);

// The length of the valid UTF-8 sequence that starts at `i` (1 for ASCII), or 0 when none starts there: no
// truncated, overlong or surrogate forms.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i);
// The code point of the sequence at `i`, which the caller has checked is well formed.
char32_t decodeUtf8(std::string_view s, std::size_t i);

// Appends the UTF-8 form of a code point (at most U+10FFFF, no surrogate).
void appendUtf8(char32_t codePoint, std::string& out);

} // namespace tv::charsets
