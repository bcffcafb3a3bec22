#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

struct CharacterReference {
    std::string utf8;       // the character it stands for, in UTF-8
    std::size_t length = 0; // bytes of the reference, "&" and any ";" included
};

// The HTML character reference starting at `at` (which holds "&"), read as a browser reads one in text: "&#"
// decimal or "&#x" hexadecimal digits, the ";" optional, 128 to 159 standing for Windows-1252's characters; or a
// name of the ASCII and Latin-1 characters, where only the old Latin-1 names may leave out the ";". None when the
// bytes there are no reference or stand for no character.
std::optional<CharacterReference> characterReferenceAt(std::string_view text, std::size_t at);

} // namespace tv
