#pragma once

#include "radio/radio_charset.h"
#include "targets/song_template.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tv {

// The longest RadioText (RDS) and Dynamic Label (DAB+), in characters.
inline constexpr std::size_t kRadioTextLimit = 64;
inline constexpr std::size_t kDynamicLabelLimit = 128;

// RT+ and DL Plus content types.
inline constexpr int kItemTitle = 1;
inline constexpr int kItemArtist = 4;

// Where a field stands in the text as sent, in characters from 0.
struct RadioTag {
    int type = 0;
    int start = 0;
    int length = 0;

    bool operator==(const RadioTag&) const = default;
};

// A text ready for a radio: its bytes in the chosen set, at most the limit.
struct RadioText {
    std::string bytes;
    int length = 0; // characters
    std::vector<RadioTag> tags; // the artist first; a field cut away has none
    bool running = false; // an item (a song) is on
    bool toggle = false;  // flips with each new song
    std::string error;    // the template's fault; the text is empty then
};

struct RadioTextRules {
    std::string pattern = "{artist} - {title}";
    RadioCharset charset = RadioCharset::Ebu;
    std::size_t limit = kRadioTextLimit;
};

// At most `limit` characters without the blanks at either end; a longer text is
// cut at the last blank that lets it fit, or where it must when its first word
// alone is longer.
RadioCharacters cutToLimit(const RadioCharacters& text, std::size_t limit);

// The text for a song (the template filled with its artist and title, tagged)
// or for a text that is no song (`song.text` as it is, untagged, not running).
// `previousToggle` is the toggle of the text sent before.
RadioText makeRadioText(const SongValues& song, bool isSong, const RadioTextRules& rules, bool previousToggle);

} // namespace tv
