#include "album_art/album_art_pages.h"

#include "net/url_encoding.h"
#include "shell/text.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tv {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kDefaultTitle = "Playing Now / Recently Played.";
constexpr std::string_view kDefaultImage = "DefaultImage.gif";
// A text cell is this opening, the text and kCellClose; the heading cells put their text between blanks.
constexpr std::string_view kCellOpen =
    "<TD ALIGN = \"center\"> <font size=\"-1\"face=\"Arial, Helvetica, sans-serif\">";
constexpr std::string_view kCellClose = "</FONT></TD>\r\n";

std::string textCell(std::string_view content)
{
    std::string cell(kCellOpen);
    cell += content;
    cell += kCellClose;
    return cell;
}

std::string pictureCell(std::string_view link, std::string_view picture)
{
    std::string cell = "<TD ALIGN = \"center\"><A HREF=\"";
    cell += link;
    cell += "\"target=\"_blank\"> <IMG SRC=\"";
    cell += picture;
    cell += "\"></A>";
    return cell;
}

// The shop's picture and link when both are fit for the page, otherwise the browse link and the default picture.
std::string foundPictureCell(const cAmazonInfo* found, bool larger)
{
    if (found) {
        const std::string& picture =
            larger && !found->BiggerImageURL.empty() ? found->BiggerImageURL : found->ImageURL;
        if (isPageUrl(picture) && isPageUrl(found->ClickLinkInfo))
            return pictureCell(attributeEscaped(found->ClickLinkInfo), attributeEscaped(picture));
    }
    return pictureCell(kAmazonBrowsePage, kDefaultImage);
}

} // namespace

bool isPageUrl(std::string_view url)
{
    static constexpr std::array<std::string_view, 2> kSchemes{"http://", "https://"};
    const auto controlOrBlank = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7F'; };
    for (const std::string_view scheme : kSchemes)
        if (text::startsWithIgnoreCase(url, scheme))
            return url.size() > scheme.size() && std::ranges::none_of(url, controlOrBlank);
    return false;
}

std::string attributeEscaped(std::string_view url)
{
    return htmlEscape(url, Quotes::Escaped);
}

std::optional<SongNames> splitRecentItem(std::string_view item)
{
    static constexpr std::string_view kSeparator = " - ";
    if (!text::containsIgnoreCase(item, kSeparator))
        return std::nullopt;
    const std::vector<std::string> parts = text::split(item, kSeparator);
    return SongNames{text::trim(parts[0]), text::trim(parts[1])};
}

std::string amazonTableHead(std::string_view title)
{
    std::string page = "<HEAD>\r\n<META http-equiv=refresh content=30>\r\n</HEAD>\r\n<BODY>\r\n\r\n"
                       "<TABLE BORDER=\"1\"CELLSPACING=\"1\"CELLPADDING=\"1\">\r\n";
    page += "<CAPTION><font size=\"-1\"face=\"Arial, Helvetica, sans-serif\">";
    page += title.empty() ? kDefaultTitle : title;
    page += "</font></CAPTION>\r\n";
    page += kCrLf;
    page += textCell(" Artists' Name ");
    page += textCell(" Title of Song ");
    page += textCell(" Click Image To Buy CD /For More Info  ");
    page += kCrLf;
    page += kCrLf;
    return page;
}

std::string amazonTableRow(const std::optional<SongNames>& song, const cAmazonInfo* found, bool larger)
{
    std::string row;
    if (song) {
        row = "\r\n<TR>\r\n";
        if (!song->artist.empty()) {
            row += textCell(htmlEscape(song->artist, Quotes::Escaped));
            row += textCell(htmlEscape(song->title, Quotes::Escaped));
            row += foundPictureCell(found, larger);
            row += kCrLf;
        }
    }
    row += "</TR>\r\n\r\n";
    return row;
}

std::string amazonTableEnd()
{
    return "<TR></TABLE>\r\n</BODY>\r\n\r\n";
}

std::string largePicturePage(std::string_view url)
{
    std::string page = "<html>\r\n<head>\r\n<META http-equiv=refresh content=30>\r\n</head>\r\n<body>"
                       "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"30\">\r\n<iframe src= \"";
    page += attributeEscaped(url);
    page += "\" width=\"100%\" height=\"100%\"< frameborder=0 ></iframe>\r\n\r\n</body>\r\n\r\n</html>";
    return page;
}

} // namespace tv
