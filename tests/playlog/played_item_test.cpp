/*
 * Checks the two parsers of one tab-separated played-log line: readNewestItem for the item playing
 * now and readHistoryItem for the recent items. Each result is turned into a Reading of artist,
 * title and category names. Every parameter row gives one line and both expected readings, and the
 * history reading is nullopt where readHistoryItem gives no item. The last two tests cover text(),
 * which joins artist and title with " - ", and namesNothing().
 */
#include "playlog/played_item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tv {
namespace {

using namespace std::string_literals;

// A line as read: its artist, title and category names.
struct Reading {
    std::string Artist;
    std::string Title;
    std::vector<std::string> Categories;

    friend bool operator==(const Reading&, const Reading&) = default;
};

// Applies the item's dropsCr flag to one field the way a reader of the item sees it. When the flag
// is set, every carriage return in the field is removed, not only a trailing one, so "Ar\rtist"
// reads as "Artist".
std::string asRead(const tv::PlayedItem& item, std::string_view field)
{
    std::string out(field);
    if (item.dropsCr)
        out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    return out;
}

Reading readingOf(const tv::PlayedItem& item)
{
    // Categories skip asRead; the rows show that history categories already come back without CRs,
    // for example "NE\rWS" becomes "NEWS".
    return {asRead(item, item.Artist), asRead(item, item.Title), item.Categories.names()};
}

// Overload for readHistoryItem, which returns an optional; nullopt passes through, so rows can
// expect no item.
std::optional<Reading> readingOf(const std::optional<tv::PlayedItem>& item)
{
    return item ? std::optional<Reading>(readingOf(*item)) : std::nullopt;
}

// Lets gtest print a failing Reading field by field, each field quoted by PrintToString so that CR
// and NUL bytes stay visible.
void PrintTo(const Reading& reading, std::ostream* out)
{
    *out << ::testing::PrintToString(reading.Artist) << " / " << ::testing::PrintToString(reading.Title) << " / "
         << ::testing::PrintToString(reading.Categories);
}

struct LineRow {
    std::string name;
    std::string line;
    Reading newest;
    std::optional<Reading> history;
};

// Prints only the row name, which keeps parameter listings short.
void PrintTo(const LineRow& row, std::ostream* out)
{
    *out << row.name;
}

class PlayedLineTest : public ::testing::TestWithParam<LineRow> {};

// From the rows: readNewestItem trims blanks around artist and title but keeps CRs inside fields,
// while readHistoryItem keeps the blanks, drops every CR and gives no item for a line without a
// tab. For "x\tx\tArtist" the newest item has an empty title and "NOCAT", while the history item
// also takes "Artist" as its category.
TEST_P(PlayedLineTest, ReadsTheFieldsBothWays)
{
    EXPECT_EQ(readingOf(readNewestItem(GetParam().line)), GetParam().newest);
    EXPECT_EQ(readingOf(readHistoryItem(GetParam().line)), GetParam().history);
}

// The two readings differ on purpose: a bare last field is "NOCAT" for the
// item playing now but a category of its own in the recent items.
INSTANTIATE_TEST_SUITE_P(
    Lines, PlayedLineTest,
    ::testing::Values(
        LineRow{"FullLineEndingInCr", "x\tx\tArtist\tSong\tf\tMUSIC/POP\r",
                {"Artist", "Song", {"MUSIC", "POP"}}, Reading{"Artist", "Song", {"MUSIC", "POP"}}},
        LineRow{"BareCategory", "x\tx\tArtist\tSong\tPOP", {"Artist", "Song", {"NOCAT"}},
                Reading{"Artist", "Song", {"POP"}}},
        LineRow{"EmptyCategory", "x\tx\tArtist\tSong\t", {"Artist", "Song", {"NOCAT"}},
                Reading{"Artist", "Song", {"NOCAT"}}},
        LineRow{"SpacesTrimmedOnlyForTheNewest", "x\tx\t  Artist \t Song \tA / B",
                {"Artist", "Song", {"A ", " B"}}, Reading{"  Artist ", " Song ", {"A ", " B"}}},
        LineRow{"TitleIsTheLastFieldAndLosesItsCr", "x\tx\tArtist\tSong\r", {"Artist", "Song", {"NOCAT"}},
                Reading{"Artist", "Song", {"Song"}}},
        LineRow{"ThreeFieldsHaveNoTitle", "x\tx\tArtist", {"Artist", "", {"NOCAT"}},
                Reading{"Artist", "", {"Artist"}}},
        LineRow{"EveryCrGoesInTheHistory", "x\tx\tAr\rtist\tSong\tMUSIC/POP\r", {"Ar\rtist", "Song", {"MUSIC", "POP"}},
                Reading{"Artist", "Song", {"MUSIC", "POP"}}},
        LineRow{"NoTab", "just some text", {"", "", {"NOCAT"}}, std::nullopt},
        LineRow{"NoTabButASlash", "a/b", {"", "", {"a", "b"}}, std::nullopt},
        LineRow{"EmptyLine", "", {"", "", {"NOCAT"}}, std::nullopt},
        LineRow{"LoneCr", "\r", {"", "", {"NOCAT"}}, std::nullopt},
        LineRow{"NulByteKept", "x\tx\tAr\0tist\tSong\tMUSIC/POP"s,
                {"Ar\0tist"s, "Song", {"MUSIC", "POP"}},
                Reading{"Ar\0tist"s, "Song", {"MUSIC", "POP"}}},
        LineRow{"CrInsideACategory", "x\tx\tA\tS\tNE\rWS/POP\r", {"A", "S", {"NE\rWS", "POP"}},
                Reading{"A", "S", {"NEWS", "POP"}}},
        LineRow{"OnlyCrsInTheLastField", "x\tx\tA\tS\t\r\r", {"A", "S", {"NOCAT"}}, Reading{"A", "S", {"NOCAT"}}},
        LineRow{"ArtistIsTheLastField", "x\tx\tArtist\r", {"Artist", "", {"NOCAT"}},
                Reading{"Artist", "", {"Artist"}}},
        LineRow{"EmptyPieces", "x\tx\tA\tS\t//", {"A", "S", {"", "", ""}}, Reading{"A", "S", {"", "", ""}}}),
    [](const ::testing::TestParamInfo<LineRow>& info) { return info.param.name; });

TEST(PlayedItem, TheTextJoinsArtistAndTitleAsRead)
{
    // The newest text keeps the inner CR and loses the surrounding blanks. The history text keeps
    // the blanks and loses every CR, including the one after "Song". An empty line still gives the
    // bare separator.
    EXPECT_EQ(readNewestItem("x\tx\t Ar\rtist \tSong\tMUSIC/POP").text(), "Ar\rtist - Song");
    EXPECT_EQ(readHistoryItem("x\tx\t Ar\rtist \tSong\r\tMUSIC/POP")->text(), " Artist  - Song");
    EXPECT_EQ(readNewestItem("").text(), " - ");
}

TEST(PlayedItem, ALineWithoutArtistAndTitleNamesNothing)
{
    // An item names nothing when both artist and title are empty or blank. For a history item this
    // is checked after its CRs are dropped, so "\r" counts as empty. Either field alone is enough
    // to name something.
    EXPECT_TRUE(readNewestItem("x\tx\t\t\tMUSIC/POP").namesNothing());
    EXPECT_TRUE(readNewestItem("x\tx\t  \t \tMUSIC/POP").namesNothing());
    EXPECT_TRUE(readNewestItem("").namesNothing());
    EXPECT_TRUE(readHistoryItem("x\tx\t\r\t \tMUSIC/POP")->namesNothing());
    EXPECT_FALSE(readNewestItem("x\tx\tArtist\t\tMUSIC/POP").namesNothing());
    EXPECT_FALSE(readNewestItem("x\tx\t\tTitle\tMUSIC/POP").namesNothing());
}

} // namespace
} // namespace tv
