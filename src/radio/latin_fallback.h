#pragma once

#include <optional>
#include <string_view>

namespace tv::rds {

// The plain ASCII a character is written as where a character set has no place
// for it (Ł as "L", ß as "ss", Ж as "Zh"); an empty text when it is best left
// out, nothing when there is no Latin form (CJK, emoji): those are left out too.
std::optional<std::string_view> latinFallback(char32_t character);

} // namespace tv::rds
