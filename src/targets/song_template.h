#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// What a template may name: {artist}, {title} and {text}, in UTF-8.
struct SongValues {
    std::string artist;
    std::string title;
    std::string text;
};

// How a value is written where its macro stands.
enum class Escaping {
    Query, // percent-encoded, for a URL
    Json,  // the inside of a JSON string
    Form,  // form-encoded, blanks as "+"
    None,  // as it is, for a text shown as text
};

// Where one macro's value stands in the result: bytes [begin, end).
struct MacroPlace {
    std::string name;
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct Expansion {
    std::string result;
    std::string error; // empty when the template is sound
    std::vector<MacroPlace> places; // in the order the macros stand
};

// The template with each macro replaced by its value, escaped. A macro is a
// name of letters between braces; any other brace is text (a JSON body has
// its own). An unknown name, or a "{" and letters never closed, is an error.
Expansion expandTemplate(std::string_view pattern, const SongValues& values, Escaping escaping);

} // namespace tv
