#pragma once

#include "album_art/amazon_info.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tv {

enum class TemplateFault { NoMarker, OneMarker, NotTwoMarkers, NoLineBreak };

// A picture-page template turned into the finished page: the block between its two "<!--Pics-->" markers (found
// ignoring case) split into lines at CR LF; line i takes lookups[i] (the newest song first) until the lookups run out;
// a line whose entry has a medium picture that is a page URL gets "Fantastic.jpg" replaced by it and then
// "REPLACE_WITH_AMAZON_LINK_INFO" by the entry's link (the browse page when the link is no page URL), both
// attribute-escaped, every occurrence, ignoring case; otherwise the line stays as it is and the entry is still used
// up. The page is the text before the first marker, each line followed by CR LF, the text after the second marker;
// the markers are not written. A fault when the template breaks a rule.
std::variant<std::string, TemplateFault> fillPictureTemplate(std::string_view templateText,
                                                             const std::vector<cAmazonInfo>& lookups);

} // namespace tv
