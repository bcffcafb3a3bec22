#include "album_art/picture_template.h"

#include "album_art/album_art_pages.h"
#include "shell/text.h"

#include <algorithm>
#include <optional>

namespace tv {
namespace {

constexpr std::string_view kMarker = "<!--Pics-->";
constexpr std::string_view kCrLf = "\r\n";

// The line with the entry's picture and link in place of the placeholders, or nullopt when the entry has no picture
// fit for a page.
std::optional<std::string> filledLine(std::string_view line, const cAmazonInfo& entry)
{
    if (!isPageUrl(entry.BiggerImageURL))
        return std::nullopt;
    std::string_view link = kAmazonBrowsePage;
    if (isPageUrl(entry.ClickLinkInfo))
        link = entry.ClickLinkInfo;
    const std::string withPicture = text::replaceAll(line, "Fantastic.jpg", attributeEscaped(entry.BiggerImageURL));
    return text::replaceAll(withPicture, "REPLACE_WITH_AMAZON_LINK_INFO", attributeEscaped(link));
}

} // namespace

std::variant<std::string, TemplateFault> fillPictureTemplate(std::string_view templateText,
                                                             const std::vector<cAmazonInfo>& lookups)
{
    const std::size_t first = text::findIgnoreCase(templateText, kMarker);
    if (first == std::string_view::npos)
        return TemplateFault::NoMarker;
    const std::size_t blockStart = first + kMarker.size();
    const std::size_t second = text::findIgnoreCase(templateText, kMarker, blockStart);
    if (second == std::string_view::npos)
        return TemplateFault::OneMarker;
    const std::size_t after = second + kMarker.size();
    if (text::findIgnoreCase(templateText, kMarker, after) != std::string_view::npos)
        return TemplateFault::NotTwoMarkers;
    const std::string_view block = templateText.substr(blockStart, second - blockStart);
    if (block.find(kCrLf) == std::string_view::npos)
        return TemplateFault::NoLineBreak;

    // Templates can be large: the lines are walked in place and every kept byte is copied once.
    std::string page;
    page.reserve(templateText.size() + kCrLf.size());
    page += templateText.substr(0, first);
    std::size_t entry = 0;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(block.find(kCrLf, start), block.size());
        const std::string_view line = block.substr(start, end - start);
        std::optional<std::string> filled;
        if (entry < lookups.size())
            filled = filledLine(line, lookups[entry++]);
        page += filled ? std::string_view(*filled) : line;
        page += kCrLf;
        if (end == block.size())
            break;
        start = end + kCrLf.size();
    }
    page += templateText.substr(after);
    return page;
}

} // namespace tv
