#include "radio/radio_text.h"

#include "shell/charsets.h"

#include <algorithm>
#include <optional>

namespace tv {
namespace {

bool isBlank(const RadioCharacters& text, std::size_t k)
{
    return text.bytes[text.characters[k].byte] == ' ';
}

// The tag of the field whose value stood at source bytes [begin, end), as much
// of it as the text kept, without blanks at its ends.
std::optional<RadioTag> tagOf(int type, const MacroPlace& place, const RadioCharacters& text)
{
    std::size_t first = text.length();
    std::size_t last = 0;
    for (std::size_t k = 0; k < text.length(); ++k) {
        const std::size_t source = text.characters[k].source;
        if (source < place.begin || source >= place.end || isBlank(text, k))
            continue;
        first = std::min(first, k);
        last = k;
    }
    if (first == text.length())
        return std::nullopt;
    return RadioTag{type, static_cast<int>(first), static_cast<int>(last - first + 1)};
}

const MacroPlace* firstPlaceOf(const std::vector<MacroPlace>& places, std::string_view name)
{
    const auto at = std::find_if(places.begin(), places.end(), [&](const MacroPlace& p) { return p.name == name; });
    return at == places.end() ? nullptr : &*at;
}

} // namespace

RadioCharacters cutToLimit(const RadioCharacters& text, std::size_t limit)
{
    std::size_t first = 0;
    while (first < text.length() && isBlank(text, first))
        ++first;
    std::size_t end = text.length();
    if (end - first > limit) {
        end = first + limit;
        while (end > first && !isBlank(text, end))
            --end;
        if (end == first)
            end = first + limit;
    }
    while (end > first && isBlank(text, end - 1))
        --end;

    RadioCharacters cut;
    if (end == first)
        return cut;
    const std::size_t firstByte = text.characters[first].byte;
    cut.bytes = text.slice(first, end - first);
    for (std::size_t k = first; k < end; ++k)
        cut.characters.push_back({text.characters[k].byte - firstByte, text.characters[k].source});
    return cut;
}

RadioText makeRadioText(const SongValues& song, bool isSong, const RadioTextRules& rules, bool previousToggle)
{
    RadioText radioText;
    radioText.toggle = isSong ? !previousToggle : previousToggle;
    radioText.running = isSong;

    Expansion expansion;
    if (isSong) {
        // In UTF-8 first, so the places of the values are places in the text converted.
        const SongValues values{charsets::toUtf8(song.artist), charsets::toUtf8(song.title), charsets::toUtf8(song.text)};
        expansion = expandTemplate(rules.pattern, values, Escaping::None);
        if (!expansion.error.empty()) {
            radioText.running = false;
            radioText.error = "The template " + rules.pattern + " has " + expansion.error;
            return radioText;
        }
    } else {
        expansion.result = song.text;
    }

    const RadioCharacters text = cutToLimit(toRadioCharset(expansion.result, rules.charset), rules.limit);
    radioText.bytes = text.bytes;
    radioText.length = static_cast<int>(text.length());
    for (const auto& [type, name] : {std::pair{kItemArtist, "artist"}, std::pair{kItemTitle, "title"}}) {
        if (const MacroPlace* place = firstPlaceOf(expansion.places, name))
            if (const auto tag = tagOf(type, *place, text))
                radioText.tags.push_back(*tag);
    }
    return radioText;
}

} // namespace tv
