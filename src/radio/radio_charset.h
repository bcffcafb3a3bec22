#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// The character set a radio text is sent in.
enum class RadioCharset {
    Ebu,    // the RDS character table, one byte a character
    Latin1, // ISO 8859-1
    Utf8,   // kept as UTF-8, for encoders that convert themselves
    Ascii,
};

// The set a setting names ("ebu", "latin1", "utf8", "ascii"; case ignored), or
// nothing for any other name.
std::optional<RadioCharset> radioCharsetNamed(std::string_view name);

// One character of a text in a set: where its bytes start, and the byte of the
// source text it came from (the characters a source character is spelled with
// all come from it).
struct CharacterPlace {
    std::size_t byte = 0;
    std::size_t source = 0;
};

// A text in a set, a character at a time.
struct RadioCharacters {
    std::string bytes;
    std::vector<CharacterPlace> characters;

    std::size_t length() const { return characters.size(); }
    // The bytes of characters [from, from + count).
    std::string_view slice(std::size_t from, std::size_t count) const;
};

// UTF-8 text (other bytes are taken as Windows-1252) in the set. A character
// without a place there is spelled in its nearest Latin letters or else left
// out, never replaced by "?"; tabs and line breaks become blanks, and every
// other control character is removed.
RadioCharacters toRadioCharset(std::string_view text, RadioCharset charset);

} // namespace tv
