#pragma once

#include "album_art/amazon_info.h"

#include <optional>
#include <string>
#include <string_view>

namespace tv {

// The shop's browse page, the link of a row whose song the shop does not know.
inline constexpr const char* kAmazonBrowsePage =
    "http://www.amazon.com/exec/obidos/tg/browse/-/301668/ref=m_mh_mn_b/318-5062947-7719250";

// A URL that may go into a page: "http://" or "https://" (any case) and at least one more byte, no control byte
// (0-31, 127) and no blank anywhere.
bool isPageUrl(std::string_view url);
// The URL as an attribute value: "&", "<", ">" and '"' as entities.
std::string attributeEscaped(std::string_view url);

// A recent item "Artist - Title" split at " - " (parts after the second ignored), both trimmed of blanks; nullopt
// when the item holds no " - ".
struct SongNames {
    std::string artist;
    std::string title;
    friend bool operator==(const SongNames&, const SongNames&) = default;
};
std::optional<SongNames> splitRecentItem(std::string_view item);

// The table page's head through its heading row: the page head, the caption, CR LF, the heading row, CR LF. An empty
// title becomes "Playing Now / Recently Played.". The title is the program's own text and goes in as it is.
std::string amazonTableHead(std::string_view title);
// What one recent item adds to the page, including its two trailing CR LF: `song` nullopt for an item without " - "
// (a lone "</TR>"); an empty artist gives "<TR>" then "</TR>"; otherwise the artist and title cells (HTML-escaped)
// and the picture cell. `found` is the lookup's values when it found a small picture (nullptr otherwise); `larger`:
// the medium picture replaces the small one when it is not empty. A found picture or link that is not a page URL
// makes the cell the browse link with "DefaultImage.gif".
std::string amazonTableRow(const std::optional<SongNames>& song, const cAmazonInfo* found, bool larger);
// The closing text after the last row.
std::string amazonTableEnd();

// A large-picture page for one picture URL, which the caller has checked with isPageUrl; the URL goes in
// attribute-escaped.
std::string largePicturePage(std::string_view url);

} // namespace tv
