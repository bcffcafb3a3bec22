#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// Text is bytes: UTF-8 when it is valid UTF-8, Windows-1252 otherwise. Casing
// follows that rule for the whole text and keeps byte lengths, so valid UTF-8
// stays valid. Comparing and searching ignoring case decide character by
// character instead (a valid UTF-8 sequence where one stands, otherwise one
// Windows-1252 byte), since a page or a log may mix both: a needle standing
// byte for byte in a text is always found there, and two texts are equal only
// when they differ in nothing but letter case.
namespace tv::text {

bool isValidUtf8(std::string_view s);

std::string toUpper(std::string_view s);
std::string toLower(std::string_view s);

// The first character of every word upper case, every other letter lower case;
// words are separated by NUL, TAB, LF, VT, FF, CR and space only.
std::string properCase(std::string_view s);
// The same on text in place, for texts too large to copy lightly.
void properCaseInPlace(std::span<char> s);

// Leading and trailing blanks (spaces) removed.
std::string trim(std::string_view s);
// The same as a view into `s`.
std::string_view trimmedView(std::string_view s);

bool equalsIgnoreCase(std::string_view a, std::string_view b);
// Byte position of the first match at or after `from`, or npos.
std::size_t findIgnoreCase(std::string_view haystack, std::string_view needle, std::size_t from = 0);
bool containsIgnoreCase(std::string_view haystack, std::string_view needle);
bool startsWithIgnoreCase(std::string_view s, std::string_view prefix);

// Splits at every separator (case ignored). The empty text gives no pieces;
// otherwise there is always one piece more than there are separators.
std::vector<std::string> split(std::string_view s, std::string_view separator);

// Removes every occurrence of `what`.
std::string removeAll(std::string_view s, std::string_view what);
std::string replaceAll(std::string_view s, std::string_view what, std::string_view with);

// The value of an ASCII digit of `base` (10 or 16, letters in either case),
// or -1 for any other byte.
int digitValue(char c, int base);

// Up to `length` bytes from `start`; empty when start lies beyond the text.
std::string_view window(std::string_view s, std::size_t start, std::size_t length);

} // namespace tv::text
