#include "targets/song_template.h"

#include "net/url_encoding.h"

#include <algorithm>
#include <cstdio>

namespace tv {
namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string jsonEscaped(std::string_view value)
{
    std::string out;
    for (const char c : value) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string formEncoded(std::string_view value)
{
    std::string out = encodeQueryValue(value);
    // The form encoding writes a blank as "+".
    for (std::size_t at = out.find("%20"); at != std::string::npos; at = out.find("%20", at + 1))
        out.replace(at, 3, 1, '+');
    return out;
}

std::string escaped(std::string_view value, Escaping escaping)
{
    switch (escaping) {
    case Escaping::Query: return encodeQueryValue(value);
    case Escaping::Json: return jsonEscaped(value);
    case Escaping::Form: return formEncoded(value);
    case Escaping::None: return std::string(value);
    }
    return {};
}

const std::string* valueNamed(std::string_view name, const SongValues& values)
{
    if (name == "artist")
        return &values.artist;
    if (name == "title")
        return &values.title;
    if (name == "text")
        return &values.text;
    return nullptr;
}

} // namespace

Expansion expandTemplate(std::string_view pattern, const SongValues& values, Escaping escaping)
{
    Expansion expansion;
    for (std::size_t i = 0; i < pattern.size();) {
        std::size_t end = i + 1;
        while (pattern[i] == '{' && end < pattern.size() && isLetter(pattern[end]))
            ++end;
        if (pattern[i] != '{' || end == i + 1) {
            expansion.result += pattern[i++];
            continue;
        }
        const std::string_view name = pattern.substr(i + 1, end - i - 1);
        if (end == pattern.size() || pattern[end] != '}')
            return {{}, "an unclosed {" + std::string(name), {}};
        const std::string* value = valueNamed(name, values);
        if (!value)
            return {{}, "an unknown macro {" + std::string(name) + "}", {}};
        const std::size_t begin = expansion.result.size();
        expansion.result += escaped(*value, escaping);
        expansion.places.push_back({std::string(name), begin, expansion.result.size()});
        i = end + 1;
    }
    return expansion;
}

} // namespace tv
