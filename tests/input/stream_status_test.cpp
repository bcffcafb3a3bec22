// Another streaming system's status documents, read as the song they tell or why they tell none.
#include "input/stream_status.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace tv {
namespace {

struct StatusRow {
    const char* name;
    StreamStatusKind kind;
    std::string document;
    std::string artist; // the song, or empty with `why` set
    std::string title;
    std::string why{};
};

void PrintTo(const StatusRow& row, std::ostream* os)
{
    *os << row.name;
}

class StatusDocuments : public ::testing::TestWithParam<StatusRow> {};

TEST_P(StatusDocuments, TellTheSongOrWhyNot)
{
    const StatusRow& row = GetParam();
    const auto found = readStreamStatus(row.kind, row.document, "/live", 60);
    if (!row.why.empty()) {
        ASSERT_TRUE(std::holds_alternative<std::string>(found));
        EXPECT_NE(std::get<std::string>(found).find(row.why), std::string::npos) << std::get<std::string>(found);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<IncomingSong>(found)) << std::get<std::string>(found);
    EXPECT_EQ(std::get<IncomingSong>(found).artist, row.artist);
    EXPECT_EQ(std::get<IncomingSong>(found).title, row.title);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StatusDocuments,
    ::testing::Values(
        StatusRow{"IcecastOneSource", StreamStatusKind::Icecast,
                  R"({"icestats":{"source":{"listenurl":"http://127.0.0.1:8000/live","title":"Nora Vale - Harbour Lights - Live"}}})",
                  "Nora Vale", "Harbour Lights - Live"},
        StatusRow{"IcecastPicksTheMount", StreamStatusKind::Icecast,
                  R"({"icestats":{"source":[{"listenurl":"http://h:8000/other","title":"A - B"},{"listenurl":"http://h:8000/live","artist":"Ann","title":"Song - Part 2"}]}})",
                  "Ann", "Song - Part 2"},
        StatusRow{"IcecastTitleAlone", StreamStatusKind::Icecast,
                  R"({"icestats":{"source":{"listenurl":"http://h/live","title":"Station Jingle"}}})", "", "Station Jingle"},
        StatusRow{"IcecastMountGone", StreamStatusKind::Icecast,
                  R"({"icestats":{"source":{"listenurl":"http://h/other","title":"A - B"}}})", "", "", "no mount /live"},
        StatusRow{"IcecastNoSource", StreamStatusKind::Icecast, R"({"icestats":{"host":"h"}})", "", "", "no source"},
        StatusRow{"IcecastNoTitle", StreamStatusKind::Icecast, R"({"icestats":{"source":{"listenurl":"http://h/live"}}})",
                  "", "", "has no title"},
        StatusRow{"Shoutcast2", StreamStatusKind::Shoutcast2, R"({"songtitle":"Nora Vale - Harbour Lights","streamstatus":1})",
                  "Nora Vale", "Harbour Lights"},
        StatusRow{"AzuraCast", StreamStatusKind::AzuraCast,
                  R"({"now_playing":{"sh_id":42,"played_at":1765700000,"duration":215,"song":{"artist":"Nora Vale","title":"Harbour Lights","album":"Coast","isrc":"GBAAA2600001"}}})",
                  "Nora Vale", "Harbour Lights"},
        StatusRow{"AzuraCastNoSong", StreamStatusKind::AzuraCast, R"({"now_playing":{"song":null}})", "", "", "no song"},
        StatusRow{"Html", StreamStatusKind::Icecast, "<html><body>Not Found</body></html>", "", "", "not JSON"},
        StatusRow{"WrongTypes", StreamStatusKind::AzuraCast, R"({"now_playing":[1,2]})", "", "", "no now_playing"},
        StatusRow{"Empty", StreamStatusKind::Shoutcast2, "", "", "", "not JSON"}),
    [](const ::testing::TestParamInfo<StatusRow>& info) { return std::string(info.param.name); });

TEST(AzuraCastStatus, GivesTheAlbumLengthStartAndThePlaysOwnKey)
{
    const auto found = readStreamStatus(
        StreamStatusKind::AzuraCast,
        R"({"now_playing":{"sh_id":42,"played_at":1765700000,"duration":215.5,"song":{"artist":"A","title":"T","album":"Coast","isrc":"GBAAA2600001"}}})",
        "", 60);
    ASSERT_TRUE(std::holds_alternative<IncomingSong>(found));
    const IncomingSong& song = std::get<IncomingSong>(found);
    EXPECT_EQ(song.album, "Coast");
    EXPECT_EQ(song.isrc, "GBAAA2600001");
    EXPECT_EQ(song.lengthMs, 215'500);
    EXPECT_EQ(song.playKey, "42");
    // 1765700000 is 2025-12-14 08:13:20 UTC; an hour east of it locally.
    ASSERT_TRUE(song.start);
    EXPECT_EQ(song.start->year, 2025);
    EXPECT_EQ(song.start->day, 14);
    EXPECT_EQ(song.start->hour, 9);
    EXPECT_EQ(song.start->minute, 13);
    EXPECT_EQ(song.start->second, 20);
}

TEST(SongText, SplitsAtTheFirstDashOnly)
{
    EXPECT_EQ(splitSongText("A - B - C").artist, "A");
    EXPECT_EQ(splitSongText("A - B - C").title, "B - C");
    EXPECT_EQ(splitSongText("A-B").title, "A-B");
    EXPECT_EQ(splitSongText("A-B").artist, "");
}

} // namespace
} // namespace tv
