#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Conversions of stored and typed texts to numbers. Whole numbers round halves
// to even; a text that is no number fails with "Type mismatch", a number out of
// range with "Overflow".
namespace tv::numbers {

// A decimal number, optionally signed, with an optional fraction and exponent,
// blanks around it allowed.
bool isNumeric(std::string_view s);
std::optional<double> parseNumber(std::string_view s);

double roundHalfEven(double value);

std::int16_t toInt16(std::string_view s);
std::int32_t toInt32(std::string_view s);
// "True" or a non-zero number is true, "False" or zero false, case ignored.
bool toBool(std::string_view s);
// The absolute value of the number; 0 (clear) or 1 (ticked).
int toCheckState(std::string_view s);

std::string boolText(bool value); // "True" / "False"

// The decimal form without trailing zeros (90 / 60 gives "1.5").
std::string decimalText(double value);

} // namespace tv::numbers
