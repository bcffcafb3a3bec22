#include "album_art/song_match.h"

#include "shell/charsets.h"

#include <array>

namespace tv {
namespace {

// Base letters of U+00C0..U+017F, lower case; '\0' where the character is no
// letter with a plain base (×, ÷) or folds to two letters (handled apart).
constexpr std::string_view kLatinBases =
    "aaaaaaaceeeeiiii" "dnooooo\0ouuuuyts"   // U+00C0..U+00DF
    "aaaaaaaceeeeiiii" "dnooooo\0ouuuuyty"   // U+00E0..U+00FF
    "aaaaaaccccccccdd" "ddeeeeeeeeeegggg"   // U+0100..U+011F
    "gggghhhhiiiiiiii" "iiiijjkkklllllll"   // U+0120..U+013F
    "lllnnnnnnnnnoooo" "oooorrrrrrssssss"   // U+0140..U+015F
    "ssttttttuuuuuuuu" "uuuuwwyyyzzzzzzs";  // U+0160..U+017F

void appendFolded(char32_t c, std::string& out)
{
    if (c < 0x80) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum)
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
        return;
    }
    switch (c) {
    case U'ß': out += "ss"; return;
    case U'Æ': case U'æ': out += "ae"; return;
    case U'Œ': case U'œ': out += "oe"; return;
    default: break;
    }
    if (c >= 0xC0 && c <= 0x17F && kLatinBases[c - 0xC0] != '\0') {
        out += kLatinBases[c - 0xC0];
        return;
    }
    charsets::appendUtf8(c, out);
}

} // namespace

std::string foldForMatch(std::string_view text)
{
    const std::string utf8 = charsets::toUtf8(text);
    std::string folded;
    folded.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = charsets::utf8SequenceLength(utf8, i);
        appendFolded(charsets::decodeUtf8(utf8, i), folded);
        i += length;
    }
    if (!folded.empty() && folded.back() == ' ')
        folded.pop_back();
    return folded;
}

namespace {

int closeness(const std::string& wanted, const std::string& found)
{
    if (wanted.empty() || found.empty())
        return 0;
    if (wanted == found)
        return 2;
    return wanted.find(found) != std::string::npos || found.find(wanted) != std::string::npos ? 1 : 0;
}

} // namespace

int matchScore(std::string_view wantedArtist, std::string_view wantedTitle, std::string_view foundArtist,
               std::string_view foundTitle)
{
    const int artist = closeness(foldForMatch(wantedArtist), foldForMatch(foundArtist));
    const int title = closeness(foldForMatch(wantedTitle), foldForMatch(foundTitle));
    return artist == 0 || title == 0 ? 0 : artist + title;
}

} // namespace tv
