#include "shell/numbers.h"

#include "shell/failure.h"
#include "shell/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tv::numbers {
namespace {

std::string_view trimWhitespace(std::string_view s)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

template <typename Int>
Int toWhole(std::string_view s)
{
    const std::optional<double> value = parseNumber(s);
    if (!value)
        throw Failure::typeMismatch();
    const double rounded = roundHalfEven(*value);
    if (!(rounded >= std::numeric_limits<Int>::min() && rounded <= std::numeric_limits<Int>::max()))
        throw Failure::overflow();
    return static_cast<Int>(rounded);
}

} // namespace

std::optional<double> parseNumber(std::string_view s)
{
    s = trimWhitespace(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Digits, an optional fraction and exponent, and nothing else: from_chars
    // alone would also take "inf" and "nan".
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        const std::size_t exponentStart = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9')
            ++j;
        if (j == exponentStart)
            return std::nullopt;
        i = j;
    }
    if (i != s.size())
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc{} || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

bool isNumeric(std::string_view s)
{
    return parseNumber(s).has_value();
}

double roundHalfEven(double value)
{
    return std::nearbyint(value); // the default rounding mode rounds halves to even
}

std::int16_t toInt16(std::string_view s)
{
    return toWhole<std::int16_t>(s);
}

std::int32_t toInt32(std::string_view s)
{
    return toWhole<std::int32_t>(s);
}

bool toBool(std::string_view s)
{
    const std::string_view trimmed = trimWhitespace(s);
    if (text::equalsIgnoreCase(trimmed, "True"))
        return true;
    if (text::equalsIgnoreCase(trimmed, "False"))
        return false;
    const std::optional<double> value = parseNumber(trimmed);
    if (!value)
        throw Failure::typeMismatch();
    return *value != 0;
}

int toCheckState(std::string_view s)
{
    const std::int16_t value = toInt16(s);
    return value < 0 ? -value : value;
}

std::string boolText(bool value)
{
    return value ? "True" : "False";
}

std::string decimalText(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

} // namespace tv::numbers
