#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <limits>
#include <span>
#include <string_view>

namespace tv {

using Json = nlohmann::json;

// Deeper nesting than this is no answer of any service we read.
inline constexpr std::size_t kDeepestJson = 64;

// `body` (UTF-8, or Windows-1252 made UTF-8) read as JSON keeping only the
// members named in `keys` (all when empty) and the first `mostItems` items of
// each array: a huge reply costs no more memory than what is read from it, and
// time in proportion to its length. Invalid JSON, or JSON nested deeper than
// kDeepestJson levels, gives a discarded value.
Json parseJson(std::string_view body, std::span<const std::string_view> keys = {},
               std::size_t mostItems = std::numeric_limits<std::size_t>::max());

// The member `name` of `object` (which must be an object), or null.
const Json* member(const Json& object, const char* name);
// The member's text when it is a string, else empty.
std::string_view textOf(const Json& object, const char* name);
// The member's text when it is a string, a number as JSON writes it (an id or a year a system sends either
// way), else empty.
std::string textOrNumberOf(const Json& object, const char* name);

} // namespace tv
