#include "album_art/picture_template.h"

#include "album_art/album_art_pages.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace tv {

void PrintTo(TemplateFault fault, std::ostream* out)
{
    switch (fault) {
    case TemplateFault::NoMarker:
        *out << "NoMarker";
        return;
    case TemplateFault::OneMarker:
        *out << "OneMarker";
        return;
    case TemplateFault::NotTwoMarkers:
        *out << "NotTwoMarkers";
        return;
    case TemplateFault::NoLineBreak:
        *out << "NoLineBreak";
        return;
    }
}

namespace {

using Filled = std::variant<std::string, TemplateFault>;

const std::string kLine = "<A HREF=\"REPLACE_WITH_AMAZON_LINK_INFO\"><IMG SRC=\"Fantastic.jpg\"></A>";
const std::string kBrowsePage = kAmazonBrowsePage;

// Song n of the lookups, with a picture and a link of its own.
cAmazonInfo song(int n)
{
    const std::string id = std::to_string(n);
    return cAmazonInfo{"http://small/" + id, "http://images.amazon.com/images/P/" + id + ".01.MZZZZZZZ.jpg",
                       "http://large/" + id, "http://www.amazon.com/exec/obidos/ASIN/" + id + "/xm2",
                       "Artist " + id + " - Title " + id};
}

cAmazonInfo entry(std::string medium, std::string link)
{
    return cAmazonInfo{"http://small/", std::move(medium), "http://large/", std::move(link), "Artist - Title"};
}

std::string filled(int n)
{
    const std::string id = std::to_string(n);
    return "<A HREF=\"http://www.amazon.com/exec/obidos/ASIN/" + id +
           "/xm2\"><IMG SRC=\"http://images.amazon.com/images/P/" + id + ".01.MZZZZZZZ.jpg\"></A>";
}

struct FillRow {
    std::string name;
    std::string templateText;
    std::vector<cAmazonInfo> lookups;
    Filled page;
};

void PrintTo(const FillRow& row, std::ostream* out)
{
    *out << row.name;
}

class FillTable : public ::testing::TestWithParam<FillRow> {};

TEST_P(FillTable, FillsTheBlockOrNamesTheFault)
{
    EXPECT_EQ(fillPictureTemplate(GetParam().templateText, GetParam().lookups), GetParam().page);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, FillTable,
    ::testing::Values(
        FillRow{"LinesTakeTheNewestSongsFirst",
                "<html>\r\n<!--Pics-->" + kLine + "\r\n" + kLine + "<!--Pics-->\r\n</html>", {song(1), song(2)},
                Filled{"<html>\r\n" + filled(1) + "\r\n" + filled(2) + "\r\n\r\n</html>"}},
        FillRow{"BlockStartingWithALineBreakSpendsTheFirstEntry",
                "a<!--Pics-->\r\n" + kLine + "\r\n" + kLine + "\r\n<!--Pics-->b", {song(1), song(2), song(3), song(4)},
                Filled{"a\r\n" + filled(2) + "\r\n" + filled(3) + "\r\n\r\nb"}},
        FillRow{"FewerEntriesThanLinesKeepPlaceholders",
                "<!--Pics-->" + kLine + "\r\n" + kLine + "\r\n" + kLine + "<!--Pics-->", {song(1)},
                Filled{filled(1) + "\r\n" + kLine + "\r\n" + kLine + "\r\n"}},
        FillRow{"NoEntries", "<!--Pics-->" + kLine + "\r\n" + kLine + "<!--Pics-->", {},
                Filled{kLine + "\r\n" + kLine + "\r\n"}},
        FillRow{"EmptyMediumLeavesTheLineAndIsUsedUp",
                "<!--Pics-->" + kLine + "\r\n" + kLine + "<!--Pics-->", {entry("", "http://shop/1"), song(2)},
                Filled{kLine + "\r\n" + filled(2) + "\r\n"}},
        FillRow{"JavascriptMediumLeavesTheLine", "<!--Pics-->" + kLine + "\r\n<!--Pics-->",
                {entry("javascript:alert(1)", "http://shop/1")}, Filled{kLine + "\r\n\r\n"}},
        FillRow{"LinkNotAPageUrlGivesTheBrowsePage", "<!--Pics-->" + kLine + "\r\n<!--Pics-->",
                {entry("http://img/1.jpg", "javascript:alert(1)")},
                Filled{"<A HREF=\"" + kBrowsePage + "\"><IMG SRC=\"http://img/1.jpg\"></A>\r\n\r\n"}},
        FillRow{"QuotesInUrlsEscaped", "<!--Pics-->" + kLine + "\r\n<!--Pics-->",
                {entry("http://img/\"1\".jpg", "http://shop/?a=1&b=<2>")},
                Filled{"<A HREF=\"http://shop/?a=1&amp;b=&lt;2&gt;\"><IMG SRC=\"http://img/&quot;1&quot;.jpg\"></A>"
                       "\r\n\r\n"}},
        FillRow{"MarkersInOtherCase", "x<!--PICS-->" + kLine + "\r\n<!--pics-->y", {song(1)},
                Filled{"x" + filled(1) + "\r\n\r\ny"}},
        FillRow{"EveryPlaceholderInOtherCase",
                "<!--Pics-->fantastic.JPG|Fantastic.jpg|replace_with_amazon_link_info|Replace_With_Amazon_Link_Info"
                "\r\n<!--Pics-->",
                {entry("http://m/1", "http://l/1")}, Filled{"http://m/1|http://m/1|http://l/1|http://l/1\r\n\r\n"}},
        FillRow{"NoMarker", "<html>" + kLine + "\r\n</html>", {song(1)}, Filled{TemplateFault::NoMarker}},
        FillRow{"OneMarker", "<!--Pics-->" + kLine + "\r\n", {song(1)}, Filled{TemplateFault::OneMarker}},
        FillRow{"ThreeMarkers", "<!--Pics-->" + kLine + "\r\n<!--Pics-->\r\n<!--Pics-->", {song(1)},
                Filled{TemplateFault::NotTwoMarkers}},
        FillRow{"FourMarkers", "<!--Pics-->a\r\nb<!--Pics--><!--Pics-->c\r\nd<!--Pics-->", {song(1)},
                Filled{TemplateFault::NotTwoMarkers}},
        FillRow{"NoLineBreak", "<!--Pics-->" + kLine + "<!--Pics-->\r\n", {song(1)},
                Filled{TemplateFault::NoLineBreak}},
        FillRow{"LfAloneIsNoLineBreak", "<!--Pics-->" + kLine + "\n" + kLine + "\r<!--Pics-->", {song(1)},
                Filled{TemplateFault::NoLineBreak}},
        FillRow{"EmptyBlock", "<!--Pics--><!--Pics-->", {song(1)}, Filled{TemplateFault::NoLineBreak}}),
    [](const auto& info) { return info.param.name; });

TEST(FillPictureTemplate, FiftyMegabyteTemplate)
{
    const std::size_t lines = 50 * 1024 * 1024 / (kLine.size() + 2);
    std::string templateText = "<html>\r\n<!--Pics-->";
    templateText.reserve(templateText.size() + lines * (kLine.size() + 2) + 20);
    for (std::size_t i = 0; i < lines; ++i)
        templateText += kLine + "\r\n";
    templateText += "<!--Pics--></html>";

    const Filled result = fillPictureTemplate(templateText, {song(1), song(2)});

    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    const std::string& page = std::get<std::string>(result);
    const std::size_t growth = 2 * (filled(1).size() - kLine.size());
    EXPECT_EQ(page.size(), templateText.size() - 2 * std::string("<!--Pics-->").size() + growth + 2);
    const std::size_t secondLine = 8 + filled(1).size() + 2;
    EXPECT_EQ(page.substr(secondLine, filled(2).size() + 2 + kLine.size()), filled(2) + "\r\n" + kLine);
}

} // namespace
} // namespace tv
