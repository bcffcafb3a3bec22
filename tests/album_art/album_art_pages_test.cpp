#include "album_art/album_art_pages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

namespace tv {

void PrintTo(const SongNames& names, std::ostream* out)
{
    *out << ::testing::PrintToString(names.artist) << " / " << ::testing::PrintToString(names.title);
}

namespace {

using namespace std::string_literals;

std::string expectedPage(const std::string& name)
{
    std::ifstream file(std::string(TRACKVANE_EXPECTED_PAGES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const std::string kBrowsePage = kAmazonBrowsePage;
const std::string kLink = "http://www.amazon.com/exec/obidos/ASIN/B000002KH6/ronantyh-62?dev-t=4QKWT8NZR2MVBXDHL7CP"
                          "&link_code=xm2";
const std::string kEscapedLink = "http://www.amazon.com/exec/obidos/ASIN/B000002KH6/ronantyh-62?"
                                 "dev-t=4QKWT8NZR2MVBXDHL7CP&amp;link_code=xm2";
const std::string kSmall = "http://images.amazon.com/images/P/B000002KH6.01.THUMBZZZ.jpg";
const std::string kMedium = "http://images.amazon.com/images/P/B000002KH6.01.MZZZZZZZ.jpg";
const std::string kLarge = "http://images.amazon.com/images/P/B000002KH6.01.LZZZZZZZ.jpg";

cAmazonInfo lookup(std::string small, std::string medium, std::string link)
{
    return cAmazonInfo{std::move(small), std::move(medium), kLarge, std::move(link), "Simon & Garfunkel - The Boxer"};
}

TEST(AmazonTablePage, ThreeSongsAsTheFileHoldsThem)
{
    const cAmazonInfo boxer = lookup(kSmall, kMedium, kLink);
    const cAmazonInfo oneMoreTime{"http://images.amazon.com/images/P/B00004T9UF.01.THUMBZZZ.jpg",
                                  "http://images.amazon.com/images/P/B00004T9UF.01.MZZZZZZZ.jpg",
                                  "http://images.amazon.com/images/P/B00004T9UF.01.LZZZZZZZ.jpg",
                                  "http://www.amazon.com/exec/obidos/ASIN/B00004T9UF/ronantyh-62?"
                                  "dev-t=4QKWT8NZR2MVBXDHL7CP&link_code=xm2",
                                  "Daft Punk - One More Time"};

    const std::string page = amazonTableHead("Playing Now and Recently:") +
                             amazonTableRow(splitRecentItem("Simon & Garfunkel - The Boxer"), &boxer, false) +
                             amazonTableRow(splitRecentItem("Unknown Band - Demo Tape"), nullptr, false) +
                             amazonTableRow(splitRecentItem("Daft Punk - One More Time"), &oneMoreTime, true) +
                             amazonTableEnd();

    EXPECT_EQ(page, expectedPage("three_songs.htm"));
}

TEST(AmazonTablePage, EmptyHistoryWithTheDefaultTitle)
{
    EXPECT_EQ(amazonTableHead("") + amazonTableEnd(), expectedPage("empty_history.htm"));
}

TEST(LargePicturePage, AsTheFileHoldsIt)
{
    EXPECT_EQ(largePicturePage(kLarge + "?size=large&format=jpg"), expectedPage("large_picture.htm"));
}

// A song's row as the table page lays it out; the page files above pin these bytes.
std::string songRow(const std::string& artist, const std::string& title, const std::string& link,
                    const std::string& picture)
{
    const std::string cellOpen = "<TD ALIGN = \"center\"> <font size=\"-1\"face=\"Arial, Helvetica, sans-serif\">";
    return "\r\n<TR>\r\n" + cellOpen + artist + "</FONT></TD>\r\n" + cellOpen + title + "</FONT></TD>\r\n" +
           "<TD ALIGN = \"center\"><A HREF=\"" + link + "\"target=\"_blank\"> <IMG SRC=\"" + picture +
           "\"></A>\r\n</TR>\r\n\r\n";
}

struct RowRow {
    std::string name;
    std::optional<SongNames> song;
    std::optional<cAmazonInfo> found;
    bool larger;
    std::string row;
};

void PrintTo(const RowRow& row, std::ostream* out)
{
    *out << row.name;
}

class RowTable : public ::testing::TestWithParam<RowRow> {};

TEST_P(RowTable, WritesTheSongsRow)
{
    const RowRow& row = GetParam();
    EXPECT_EQ(amazonTableRow(row.song, row.found ? &*row.found : nullptr, row.larger), row.row);
}

const SongNames kBoxer{"Simon & Garfunkel", "The Boxer"};
const std::string kBoxerArtist = "Simon &amp; Garfunkel";

INSTANTIATE_TEST_SUITE_P(
    Rows, RowTable,
    ::testing::Values(
        RowRow{"ItemWithoutSeparator", std::nullopt, std::nullopt, false, "</TR>\r\n\r\n"},
        RowRow{"EmptyArtist", SongNames{"", "The Boxer"}, lookup(kSmall, kMedium, kLink), false,
               "\r\n<TR>\r\n</TR>\r\n\r\n"},
        RowRow{"FoundTakesTheSmallPicture", kBoxer, lookup(kSmall, kMedium, kLink), false,
               songRow(kBoxerArtist, "The Boxer", kEscapedLink, kSmall)},
        RowRow{"NotFound", kBoxer, std::nullopt, false,
               songRow(kBoxerArtist, "The Boxer", kBrowsePage, "DefaultImage.gif")},
        RowRow{"LargerTakesTheMediumPicture", kBoxer, lookup(kSmall, kMedium, kLink), true,
               songRow(kBoxerArtist, "The Boxer", kEscapedLink, kMedium)},
        RowRow{"LargerWithEmptyMediumTakesTheSmall", kBoxer, lookup(kSmall, "", kLink), true,
               songRow(kBoxerArtist, "The Boxer", kEscapedLink, kSmall)},
        RowRow{"LargerWithAnUnsafeMediumGivesTheBrowseLink", kBoxer, lookup(kSmall, "javascript:alert(1)", kLink),
               true, songRow(kBoxerArtist, "The Boxer", kBrowsePage, "DefaultImage.gif")},
        RowRow{"MarkupInArtistAndTitle", SongNames{"<b>AC/DC & \"Friends\"</b>", "Rock & <Roll> \"Live\""},
               std::nullopt, false,
               songRow("&lt;b&gt;AC/DC &amp; &quot;Friends&quot;&lt;/b&gt;",
                       "Rock &amp; &lt;Roll&gt; &quot;Live&quot;", kBrowsePage, "DefaultImage.gif")},
        RowRow{"Utf8BytesKept", SongNames{"Beyonc\xC3\xA9", "D\xC3\xA9j\xC3\xA0 Vu \xE2\x80\x9C" "Live\xE2\x80\x9D"},
               std::nullopt, false,
               songRow("Beyonc\xC3\xA9", "D\xC3\xA9j\xC3\xA0 Vu \xE2\x80\x9C" "Live\xE2\x80\x9D", kBrowsePage,
                       "DefaultImage.gif")},
        RowRow{"Windows1252BytesKept", SongNames{"Beyonc\xE9", "\x93" "Caf\xE9\x94 \x80"}, std::nullopt, false,
               songRow("Beyonc\xE9", "\x93" "Caf\xE9\x94 \x80", kBrowsePage, "DefaultImage.gif")},
        RowRow{"JavascriptPicture", kBoxer, lookup("javascript:alert(1)", "", kLink), false,
               songRow(kBoxerArtist, "The Boxer", kBrowsePage, "DefaultImage.gif")},
        RowRow{"QuotesInUrlsEscaped", kBoxer,
               lookup("http://img.example/a\".jpg\"onerror=\"x", "", "HTTPS://shop.example/a?b=\"1\"<2>"), false,
               songRow(kBoxerArtist, "The Boxer", "HTTPS://shop.example/a?b=&quot;1&quot;&lt;2&gt;",
                       "http://img.example/a&quot;.jpg&quot;onerror=&quot;x")},
        RowRow{"BlankInPicture", kBoxer, lookup("http://img.example/a b.jpg", "", kLink), false,
               songRow(kBoxerArtist, "The Boxer", kBrowsePage, "DefaultImage.gif")},
        RowRow{"LinkNotAPageUrl", kBoxer, lookup(kSmall, kMedium, "ftp://shop.example/xm2"), false,
               songRow(kBoxerArtist, "The Boxer", kBrowsePage, "DefaultImage.gif")},
        RowRow{"EmptyLink", kBoxer, lookup(kSmall, kMedium, ""), false,
               songRow(kBoxerArtist, "The Boxer", kBrowsePage, "DefaultImage.gif")}),
    [](const auto& info) { return info.param.name; });

struct SplitRow {
    std::string name;
    std::string item;
    std::optional<SongNames> names;
};

void PrintTo(const SplitRow& row, std::ostream* out)
{
    *out << row.name;
}

class SplitTable : public ::testing::TestWithParam<SplitRow> {};

TEST_P(SplitTable, SplitsAtTheFirstSeparator)
{
    EXPECT_EQ(splitRecentItem(GetParam().item), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Items, SplitTable,
    ::testing::Values(SplitRow{"Normal", "Madonna - Frozen", SongNames{"Madonna", "Frozen"}},
                      SplitRow{"BlanksAround", "   Madonna   -   Frozen  ", SongNames{"Madonna", "Frozen"}},
                      SplitRow{"ThreeParts", "Madonna - Frozen - Live", SongNames{"Madonna", "Frozen"}},
                      SplitRow{"HyphensWithoutBlanksStay", "Jay-Z - Run-This", SongNames{"Jay-Z", "Run-This"}},
                      SplitRow{"EmptyArtist", " - Frozen", SongNames{"", "Frozen"}},
                      SplitRow{"OnlyTheSeparator", " - ", SongNames{"", ""}},
                      SplitRow{"NoSeparator", "Madonna-Frozen", std::nullopt},
                      SplitRow{"Empty", "", std::nullopt}),
    [](const auto& info) { return info.param.name; });

struct UrlRow {
    std::string name;
    std::string url;
    bool pageUrl;
};

void PrintTo(const UrlRow& row, std::ostream* out)
{
    *out << row.name;
}

class PageUrlTable : public ::testing::TestWithParam<UrlRow> {};

TEST_P(PageUrlTable, AcceptsOnlyWebUrlsWithoutControlsOrBlanks)
{
    EXPECT_EQ(isPageUrl(GetParam().url), GetParam().pageUrl);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, PageUrlTable,
    ::testing::Values(UrlRow{"Http", kSmall, true}, UrlRow{"HttpsInOtherCase", "HtTpS://x", true},
                      UrlRow{"QuotesAndMarkup", "http://x/\"><script>", true},
                      UrlRow{"EightBitBytes", "http://x/caf\xE9", true}, UrlRow{"OnlyHttp", "http://", false},
                      UrlRow{"OnlyHttps", "https://", false}, UrlRow{"Javascript", "javascript:alert(1)", false},
                      UrlRow{"Ftp", "ftp://x/a.jpg", false}, UrlRow{"SchemeRelative", "//x/a.jpg", false},
                      UrlRow{"LeadingBlank", " http://x", false}, UrlRow{"Blank", "http://x/a b", false},
                      UrlRow{"Tab", "http://x/a\tb", false}, UrlRow{"LineBreak", "http://x/a\r\n", false},
                      UrlRow{"Nul", "http://x/\0"s, false}, UrlRow{"Delete", "http://x/\x7F", false},
                      UrlRow{"Empty", "", false}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace tv
