#include "album_art/itunes_reply.h"
#include "album_art/musicbrainz_reply.h"
#include "album_art/song_match.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct FoldRow {
    const char* name;
    std::string text;
    std::string folded;
};

class FoldForMatch : public ::testing::TestWithParam<FoldRow> {};

TEST_P(FoldForMatch, FoldsCaseAccentsAndPunctuation)
{
    EXPECT_EQ(foldForMatch(GetParam().text), GetParam().folded);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FoldForMatch,
    ::testing::Values(FoldRow{"Utf8Accents", "Beyonc\xC3\xA9", "beyonce"},
                      FoldRow{"Windows1252Accents", "Beyonc\xE9", "beyonce"},
                      FoldRow{"Upper", "MOT\xC3\x96RHEAD", "motorhead"},
                      FoldRow{"Ligatures", "Stra\xC3\x9F" "e \xC3\x86on", "strasse aeon"},
                      FoldRow{"ExtendedLatin", "\xC5\x81\xC3\xB3\x64\xC5\xBA", "lodz"},
                      FoldRow{"Punctuation", "  AC/DC -- Back, in Black!  ", "ac dc back in black"},
                      FoldRow{"OtherScriptsKept", "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE"},
                      FoldRow{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MatchScore, EqualBeatsHoldingAndAnyMissMatchesNothing)
{
    EXPECT_GT(matchScore("Beyonc\xE9", "Halo", "BEYONC\xC3\x89", "halo"),
              matchScore("Beyonc\xE9", "Halo", "Beyonc\xC3\xA9", "Halo (Live)"));
    EXPECT_GT(matchScore("Beyonc\xE9", "Halo", "Beyonc\xC3\xA9", "Halo (Live)"), 0);
    EXPECT_EQ(matchScore("Beyonc\xE9", "Halo", "Beyonc\xC3\xA9", "Crazy in Love"), 0);
    EXPECT_EQ(matchScore("Beyonc\xE9", "Halo", "Halo Tribute Band", "Halo"), 0);
    EXPECT_EQ(matchScore("", "", "", ""), 0);
}

TEST(ItunesSearchPath, SendsTheSongInUtf8WithTheCountryWhenSet)
{
    EXPECT_EQ(itunesSearchPath("Beyonc\xE9", "Halo & Co", ""),
              "search?term=Beyonc%C3%A9%20Halo%20%26%20Co&entity=song&limit=5");
    EXPECT_EQ(itunesSearchPath("A", "B", "GB"), "search?term=A%20B&entity=song&limit=5&country=GB");
    EXPECT_EQ(itunesSearchPath("A", "B", "G&B=1"), "search?term=A%20B&entity=song&limit=5&country=G%26B%3D1");
}

std::string itunesResult(const std::string& artist, const std::string& title, const std::string& artwork,
                         const std::string& album = "https://music.example/album/1")
{
    return R"({"wrapperType":"track","kind":"song","artistName":")" + artist + R"(","trackName":")" + title +
           R"(","collectionViewUrl":")" + album + R"(","artworkUrl100":")" + artwork + R"("})";
}

TEST(ItunesReply, TakesTheBestMatchAndItsArtworkAtThreeSizes)
{
    const std::string body = R"({"resultCount":3,"results":[)" +
                             itunesResult("Beyonc\\u00e9 Tribute", "Halo", "https://img.example/t/100x100bb.jpg") + "," +
                             itunesResult("Beyonc\xC3\xA9", "Halo", "https://img.example/b/100x100bb.jpg",
                                          "https://music.example/album/i-am") +
                             "," + itunesResult("Beyonc\xC3\xA9", "Halo (Live)", "https://img.example/l/100x100bb.jpg") +
                             "]}";
    const std::optional<cAmazonInfo> info = readItunesReply(body, "BEYONC\xC9", "halo");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->ImageURL, "https://img.example/b/100x100bb.jpg");
    EXPECT_EQ(info->BiggerImageURL, "https://img.example/b/300x300bb.jpg");
    EXPECT_EQ(info->BiggestImageURL, "https://img.example/b/600x600bb.jpg");
    EXPECT_EQ(info->ClickLinkInfo, "https://music.example/album/i-am");
}

// `count` empty results, then `last`.
std::string itunesResults(std::size_t count, const std::string& last)
{
    std::string body = R"({"results":[)";
    for (std::size_t i = 0; i < count; ++i)
        body += "{},";
    return body + last + "]}";
}

struct ItunesRow {
    const char* name;
    std::string body;
    std::optional<cAmazonInfo> expected;
};

void PrintTo(const ItunesRow& row, std::ostream* out)
{
    *out << row.name;
}

class ItunesReplies : public ::testing::TestWithParam<ItunesRow> {};

TEST_P(ItunesReplies, ReadAsTheRowSays)
{
    EXPECT_EQ(readItunesReply(GetParam().body, "A", "B"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ItunesReplies,
    ::testing::Values(
        ItunesRow{"NoMatch", R"({"resultCount":1,"results":[)" + itunesResult("C", "D", "https://i/100x100.jpg") + "]}",
                  cAmazonInfo{}},
        ItunesRow{"NoResults", R"({"resultCount":0,"results":[]})", cAmazonInfo{}},
        ItunesRow{"ArtworkWithoutSize", R"({"results":[)" + itunesResult("A", "B", "https://i/a.jpg") + "]}",
                  cAmazonInfo{"https://i/a.jpg", "https://i/a.jpg", "https://i/a.jpg", "https://music.example/album/1", ""}},
        ItunesRow{"QuoteInArtwork", R"({"results":[)" + itunesResult("A", "B", "https://i/\\\"onload=x") + "]}",
                  cAmazonInfo{"", "", "", "https://music.example/album/1", ""}},
        ItunesRow{"OtherSchemes", R"({"results":[)" + itunesResult("A", "B", "javascript:x", "ftp://shop/a") + "]}",
                  cAmazonInfo{}},
        ItunesRow{"FieldsOfOtherTypes", R"({"results":[{"artistName":7,"trackName":["B"]},"x",null]})", cAmazonInfo{}},
        ItunesRow{"Empty", "", std::nullopt}, ItunesRow{"Truncated", R"({"results":[{"artistName":"A")", std::nullopt},
        ItunesRow{"OtherShape", R"({"results":"none"})", std::nullopt}, ItunesRow{"Array", "[1,2]", std::nullopt},
        ItunesRow{"TooDeep", std::string(100, '[') + std::string(100, ']'), std::nullopt},
        ItunesRow{"Html", "<html>Service unavailable</html>", std::nullopt},
        ItunesRow{"MatchAtTheFiftiethResult", itunesResults(49, itunesResult("A", "B", "https://i/a.jpg")),
                  cAmazonInfo{"https://i/a.jpg", "https://i/a.jpg", "https://i/a.jpg", "https://music.example/album/1", ""}},
        ItunesRow{"MatchPastTheFiftiethResult", itunesResults(50, itunesResult("A", "B", "https://i/a.jpg")),
                  cAmazonInfo{}},
        ItunesRow{"EmptyResultsUpToTheReplyCap", itunesResults((2u << 20) / 3, "{}"), cAmazonInfo{}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MusicBrainzSearchPath, QuotesBothPhrasesAndEscapesTheirQuotes)
{
    EXPECT_EQ(musicBrainzSearchPath("Beyonc\xE9", "Say \"Hi\" \\o/"),
              "ws/2/recording?query=recording%3A%22Say%20%5C%22Hi%5C%22%20%5C%5Co%2F%22%20AND%20artist%3A%22"
              "Beyonc%C3%A9%22&fmt=json&limit=5");
}

// The ids of the releases a search reply gave.
std::vector<std::string> ids(const std::optional<std::vector<MatchedRelease>>& releases)
{
    std::vector<std::string> found;
    for (const MatchedRelease& release : releases.value())
        found.push_back(release.id);
    return found;
}

std::string recording(const std::string& artist, const std::string& title, const std::vector<std::string>& releases)
{
    std::string list;
    for (const std::string& id : releases)
        list += std::string(list.empty() ? "" : ",") + R"({"id":")" + id + R"(","title":"Album"})";
    return R"({"id":"r","score":100,"title":")" + title + R"(","artist-credit":[{"name":")" + artist +
           R"(","artist":{"id":"x","name":"n"}}],"releases":[)" + list + "]}";
}

TEST(MusicBrainzReply, ListsTheReleasesOfMatchingRecordingsBestFirst)
{
    const std::string body = R"({"count":3,"recordings":[)" + recording("Sigur R\xC3\xB3s", "Hopp\xC3\xADpolla (Live)", {"aa-01"}) +
                             "," + recording("Other", "Hoppipolla", {"bb-02"}) + "," +
                             recording("Sigur Ros", "Hoppipolla", {"cc-03", "not/an id", "aa-01", "dd-04"}) + "]}";
    EXPECT_THAT(ids(readMatchingReleases(body, "Sigur R\xF3s", "Hopp\xEDpolla")),
                ElementsAre("cc-03", "aa-01", "dd-04"));
    EXPECT_THAT(ids(readMatchingReleases(body, "Nobody", "Nothing")), IsEmpty());
}

TEST(MusicBrainzReply, JoinsTheArtistCredit)
{
    const std::string body =
        R"({"recordings":[{"title":"Under Pressure","artist-credit":[{"name":"Queen","joinphrase":" & "},{"name":"David Bowie"}],"releases":[{"id":"ab"}]}]})";
    EXPECT_THAT(ids(readMatchingReleases(body, "Queen & David Bowie", "Under Pressure")), ElementsAre("ab"));
}

TEST(MusicBrainzReply, ReadsTheFirstFiftyRecordings)
{
    std::string body = R"({"recordings":[)";
    for (int i = 0; i < 60; ++i)
        body += recording("A", "B", {std::to_string(1000 + i)}) + ",";
    body += recording("A", "B", {"ff"}) + "]}";
    const std::vector<std::string> releases = ids(readMatchingReleases(body, "A", "B"));
    ASSERT_EQ(releases.size(), 50u);
    EXPECT_EQ(releases.back(), "1049");
}

TEST(MusicBrainzReply, SomethingElseIsNoAnswer)
{
    for (const char* body : {"", "{", R"({"recordings":7})", "[]", "null", R"({"error":"Not Found"})"})
        EXPECT_FALSE(readMatchingReleases(body, "A", "B")) << body;
    EXPECT_THAT(ids(readMatchingReleases(R"({"recordings":[7,"x",{"title":"B"}]})", "A", "B")), IsEmpty());
}

TEST(MusicBrainzReply, GivesEachReleaseItsTitleAndTheRecordingsFirstIsrc)
{
    const std::string body =
        R"({"recordings":[{"title":"B","artist-credit":[{"name":"A"}],"isrcs":["QZTV12600001","QZTV12600002"],)"
        R"("releases":[{"id":"aa","title":"Caf\u00e9, \"Live\""},{"id":"bb"}]},)"
        R"({"title":"B","artist-credit":[{"name":"A"}],"isrcs":[7],"releases":[{"id":"cc","title":"C"}]}]})";
    EXPECT_THAT(readMatchingReleases(body, "A", "B").value(),
                ElementsAre(MatchedRelease{"aa", "Caf\xC3\xA9, \"Live\"", "QZTV12600001"},
                            MatchedRelease{"bb", "", "QZTV12600001"}, MatchedRelease{"cc", "C", ""}));
}

struct LabelRow {
    const char* name;
    const char* body;
    std::optional<std::string> label;
};

void PrintTo(const LabelRow& row, std::ostream* os)
{
    *os << row.name;
}

class ReleaseLabelReply : public ::testing::TestWithParam<LabelRow> {};

TEST_P(ReleaseLabelReply, NamesTheFirstLabel)
{
    EXPECT_EQ(readReleaseLabel(GetParam().body), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReleaseLabelReply,
    ::testing::Values(
        LabelRow{"FirstNamedLabel",
                 R"({"label-info":[{"label":null},{"label":{"name":""}},{"label":{"name":"Quillfen"}},{"label":{"name":"X"}}]})",
                 "Quillfen"},
        LabelRow{"NoLabels", R"({"title":"T","label-info":[]})", ""},
        LabelRow{"NotAReleaseAnswer", R"({"error":"Not Found"})", std::nullopt},
        LabelRow{"NotJson", "<html>", std::nullopt}),
    [](const ::testing::TestParamInfo<LabelRow>& info) { return std::string(info.param.name); });

TEST(CoverArtReply, OnlyAFrontPictureCounts)
{
    EXPECT_EQ(readHasFrontCover(R"({"images":[{"front":false,"back":true},{"front":true}]})"), true);
    EXPECT_EQ(readHasFrontCover(R"({"images":[{"front":false,"back":true}]})"), false);
    EXPECT_EQ(readHasFrontCover(R"({"images":[{"front":"true"}]})"), false);
    EXPECT_EQ(readHasFrontCover(R"({"images":[]})"), false);
    EXPECT_EQ(readHasFrontCover(R"({"images":{}})"), std::nullopt);
    EXPECT_EQ(readHasFrontCover("not json"), std::nullopt);
}

} // namespace
} // namespace tv
