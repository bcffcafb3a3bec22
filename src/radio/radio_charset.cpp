#include "radio/radio_charset.h"

#include "radio/latin_fallback.h"
#include "radio/rds_character_table.h"
#include "shell/charsets.h"
#include "shell/text.h"

#include <array>
#include <utility>

namespace tv {
namespace {

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// Appends the character in the set, or returns false when the set has no place for it.
bool appendIn(char32_t c, RadioCharset charset, std::string& out)
{
    switch (charset) {
    case RadioCharset::Ebu:
        if (const auto byte = rds::byteOfCharacter(c)) {
            out += static_cast<char>(*byte);
            return true;
        }
        return false;
    case RadioCharset::Latin1:
        if (c > 0xFF)
            return false;
        out += static_cast<char>(c);
        return true;
    case RadioCharset::Utf8:
        charsets::appendUtf8(c, out);
        return true;
    case RadioCharset::Ascii:
        if (c > 0x7E)
            return false;
        out += static_cast<char>(c);
        return true;
    }
    return false;
}

} // namespace

std::optional<RadioCharset> radioCharsetNamed(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, RadioCharset>, 4> kNames{{
        {"ebu", RadioCharset::Ebu},
        {"latin1", RadioCharset::Latin1},
        {"utf8", RadioCharset::Utf8},
        {"ascii", RadioCharset::Ascii},
    }};
    for (const auto& [known, charset] : kNames)
        if (text::equalsIgnoreCase(name, known))
            return charset;
    return std::nullopt;
}

std::string_view RadioCharacters::slice(std::size_t from, std::size_t count) const
{
    if (from >= characters.size() || count == 0)
        return {};
    const std::size_t end = from + count;
    const std::size_t first = characters[from].byte;
    const std::size_t last = end < characters.size() ? characters[end].byte : bytes.size();
    return std::string_view(bytes).substr(first, last - first);
}

RadioCharacters toRadioCharset(std::string_view text, RadioCharset charset)
{
    const std::string source = charsets::toUtf8(text);
    RadioCharacters out;
    const auto add = [&](char32_t c, std::size_t from) {
        const std::size_t byte = out.bytes.size();
        if (!appendIn(c, charset, out.bytes))
            return false;
        out.characters.push_back({byte, from});
        return true;
    };
    for (std::size_t i = 0; i < source.size();) {
        const std::size_t length = charsets::utf8SequenceLength(source, i);
        const char32_t c = charsets::decodeUtf8(source, i);
        // Tabs and line breaks part words; other control characters have no place on a display.
        if (c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            add(' ', i);
        } else if (!isControl(c) && !add(c, i)) {
            if (const auto latin = rds::latinFallback(c))
                for (const char letter : *latin)
                    add(static_cast<unsigned char>(letter), i);
        }
        i += length;
    }
    return out;
}

} // namespace tv
