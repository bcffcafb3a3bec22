#include "playlog/played_item.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tv {

void PrintTo(const PlayedItem& item, std::ostream* out)
{
    *out << ::testing::PrintToString(item.Artist) << " / " << ::testing::PrintToString(item.Title) << " / "
         << ::testing::PrintToString(item.Categories);
}

namespace {

using namespace std::string_literals;

struct LineRow {
    std::string name;
    std::string line;
    PlayedItem newest;
    std::optional<PlayedItem> history;
};

void PrintTo(const LineRow& row, std::ostream* out)
{
    *out << row.name;
}

class PlayedLineTest : public ::testing::TestWithParam<LineRow> {};

TEST_P(PlayedLineTest, ReadsTheFieldsBothWays)
{
    EXPECT_EQ(readNewestItem(GetParam().line), GetParam().newest);
    EXPECT_EQ(readHistoryItem(GetParam().line), GetParam().history);
}

// The two readings differ on purpose: a bare last field is "NOCAT" for the
// item playing now but a category of its own in the recent items.
INSTANTIATE_TEST_SUITE_P(
    Lines, PlayedLineTest,
    ::testing::Values(
        LineRow{"FullLineEndingInCr", "x\tx\tArtist\tSong\tf\tMUSIC/POP\r",
                {"Artist", "Song", {"MUSIC", "POP"}}, PlayedItem{"Artist", "Song", {"MUSIC", "POP"}}},
        LineRow{"BareCategory", "x\tx\tArtist\tSong\tPOP", {"Artist", "Song", {"NOCAT"}},
                PlayedItem{"Artist", "Song", {"POP"}}},
        LineRow{"EmptyCategory", "x\tx\tArtist\tSong\t", {"Artist", "Song", {"NOCAT"}},
                PlayedItem{"Artist", "Song", {"NOCAT"}}},
        LineRow{"SpacesTrimmedOnlyForTheNewest", "x\tx\t  Artist \t Song \tA / B",
                {"Artist", "Song", {"A ", " B"}}, PlayedItem{"  Artist ", " Song ", {"A ", " B"}}},
        LineRow{"TitleIsTheLastFieldAndLosesItsCr", "x\tx\tArtist\tSong\r", {"Artist", "Song", {"NOCAT"}},
                PlayedItem{"Artist", "Song", {"Song"}}},
        LineRow{"ThreeFieldsHaveNoTitle", "x\tx\tArtist", {"Artist", "", {"NOCAT"}},
                PlayedItem{"Artist", "", {"Artist"}}},
        LineRow{"EveryCrGoesInTheHistory", "x\tx\tAr\rtist\tSong\tMUSIC/POP\r", {"Ar\rtist", "Song", {"MUSIC", "POP"}},
                PlayedItem{"Artist", "Song", {"MUSIC", "POP"}}},
        LineRow{"NoTab", "just some text", {"", "", {"NOCAT"}}, std::nullopt},
        LineRow{"NoTabButASlash", "a/b", {"", "", {"a", "b"}}, std::nullopt},
        LineRow{"EmptyLine", "", {"", "", {"NOCAT"}}, std::nullopt},
        LineRow{"LoneCr", "\r", {"", "", {"NOCAT"}}, std::nullopt},
        LineRow{"NulByteKept", "x\tx\tAr\0tist\tSong\tMUSIC/POP"s,
                {"Ar\0tist"s, "Song", {"MUSIC", "POP"}},
                PlayedItem{"Ar\0tist"s, "Song", {"MUSIC", "POP"}}}),
    [](const ::testing::TestParamInfo<LineRow>& info) { return info.param.name; });

} // namespace
} // namespace tv
