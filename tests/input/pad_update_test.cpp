#include "input/pad_update.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tv {
namespace {

// A "now" of the PAD service as Rivendell writes it.
const std::string kNow = R"({
            "startDateTime": "2026-12-14T10:15:00",
            "lineNumber": 12,
            "lineId": 345,
            "cartNumber": 10022,
            "cartType": "audio",
            "cutNumber": 1,
            "length": 215400,
            "year": 1999,
            "groupName": "MUSIC",
            "title": "Paper Planes",
            "artist": "M.I.A.",
            "publisher": null,
            "composer": "",
            "album": "Kala",
            "label": "XL",
            "client": "",
            "agency": "",
            "conductor": "",
            "userDefined": "",
            "songId": "",
            "outcue": "",
            "description": "",
            "isrc": "GBBKS0700507",
            "isci": ""
        })";

// An update of `machine`, its "now" and its log as given, with CR LF line ends as the service sends them.
std::string update(int machine, bool onAir, const std::string& now, const std::string& log = R"({"name": "MAIN"})")
{
    std::string document = R"({
    "padUpdate": {
        "dateTime": "2026-12-14T10:15:02",
        "hostName": "onair1",
        "machine": )" + std::to_string(machine) + R"(,
        "onairFlag": )" + (onAir ? "true" : "false") + R"(,
        "mode": "automatic",
        "service": {"name": "Production", "description": "Default Service"},
        "log": )" + log + R"(,
        "now": )" + now + R"(,
        "next": null
    }
})";
    std::string crlf;
    for (const char c : document)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

// The update as one line of text: its kind and every field the program reads.
std::string described(const PadUpdate& update)
{
    switch (update.kind) {
    case PadUpdate::Kind::EndPlay:
        return "end";
    case PadUpdate::Kind::Ignored:
        return "ignored";
    case PadUpdate::Kind::NotPad:
        return "not pad";
    case PadUpdate::Kind::Song:
        break;
    }
    const IncomingSong& song = update.song;
    std::string text = song.artist + "|" + song.title + "|" + song.album + "|" + song.label + "|" + song.isrc + "|" +
                       song.category + "|" + (song.lengthMs ? std::to_string(*song.lengthMs) : "-") + "|";
    if (song.start) {
        char at[32];
        std::snprintf(at, sizeof at, "%04d-%02d-%02d %02d:%02d:%02d", song.start->year, song.start->month,
                      song.start->day, song.start->hour, song.start->minute, song.start->second);
        text += at;
    } else {
        text += "-";
    }
    return text + "|" + song.playKey;
}

struct UpdateRow {
    std::string name;
    std::string document;
    PadChoice choice;
    std::string expected;
};

void PrintTo(const UpdateRow& row, std::ostream* out)
{
    *out << row.name;
}

class PadUpdateTest : public ::testing::TestWithParam<UpdateRow> {};

TEST_P(PadUpdateTest, ReadsWhatTheChosenMachinePlays)
{
    EXPECT_EQ(described(readPadUpdate(GetParam().document, GetParam().choice)), GetParam().expected);
}

const std::string kFullSong = "M.I.A.|Paper Planes|Kala|XL|GBBKS0700507|MUSIC|215400|2026-12-14 10:15:00|MAIN/345";

INSTANTIATE_TEST_SUITE_P(
    Updates, PadUpdateTest,
    ::testing::Values(
        UpdateRow{"MatchingMachine", update(1, true, kNow), {}, kFullSong},
        UpdateRow{"OtherMachine", update(2, true, kNow), {}, "ignored"},
        UpdateRow{"ChosenOtherMachine", update(2, true, kNow), {2, true}, kFullSong},
        UpdateRow{"OffAir", update(1, false, kNow), {}, "ignored"},
        UpdateRow{"OffAirTakenWhenNotOnAirOnly", update(1, false, kNow), {1, false}, kFullSong},
        UpdateRow{"OnAirFlagMissing", R"({"padUpdate": {"machine": 1, "now": {"title": "T"}}})", {}, "ignored"},
        UpdateRow{"NullNow", update(1, true, "null"), {}, "end"},
        UpdateRow{"NowMissing", R"({"padUpdate": {"machine": 1, "onairFlag": true}})", {}, "end"},
        UpdateRow{"NullNowOfOtherMachine", update(3, true, "null"), {}, "ignored"},
        UpdateRow{"TitleAlone", update(1, true, R"({"title": "Station ID"})"), {}, "|Station ID|||||-|-|"},
        UpdateRow{"NullFields",
                  update(1, true,
                         R"({"title": "T", "artist": null, "album": null, "length": null, "lineId": null,
                             "startDateTime": null, "groupName": null})"),
                  {}, "|T|||||-|-|"},
        UpdateRow{"MissingTitleIsNoSong", update(1, true, R"({"artist": "A", "lineId": 3})"), {}, "ignored"},
        UpdateRow{"BlankTitleIsNoSong", update(1, true, R"({"artist": "A", "title": "  "})"), {}, "ignored"},
        UpdateRow{"LogNameAsText", update(1, true, R"({"title": "T", "lineId": 7})", R"("DAY")"), {},
                  "|T|||||-|-|DAY/7"},
        UpdateRow{"LineOutsideTheLogNamesNoPlay", update(1, true, R"({"title": "T", "lineId": -1})"), {},
                  "|T|||||-|-|"},
        UpdateRow{"StartWithZoneAndFraction",
                  update(1, true, R"({"title": "T", "startDateTime": "2026-12-14T23:59:58.250+01:00"})"), {},
                  "|T|||||-|2026-12-14 23:59:58|"},
        UpdateRow{"StartNotADate", update(1, true, R"({"title": "T", "startDateTime": "2026-02-30T10:00:00"})"), {},
                  "|T|||||-|-|"},
        UpdateRow{"NumbersAsText", update(1, true, R"({"title": "T", "length": "180000", "lineId": "4"})"), {},
                  "|T|||||180000|-|MAIN/4"},
        UpdateRow{"MachineAsText", R"({"padUpdate": {"machine": "1", "onairFlag": true, "now": null}})", {}, "end"},
        UpdateRow{"Windows1252MadeUtf8", update(1, true, "{\"title\": \"Caf\xE9\"}"), {}, "|Caf\xC3\xA9|||||-|-|"},
        UpdateRow{"NotJson", "padUpdate: machine 1\r\n", {}, "not pad"},
        UpdateRow{"JsonWithoutPadUpdate", R"({"machine": 1, "now": {"title": "T"}})", {}, "not pad"},
        UpdateRow{"PadUpdateNotAnObject", R"({"padUpdate": "yes"})", {}, "not pad"},
        UpdateRow{"CutShort", update(1, true, kNow).substr(0, 300), {}, "not pad"}),
    [](const ::testing::TestParamInfo<UpdateRow>& info) { return info.param.name; });

struct FramesRow {
    std::string name;
    std::vector<std::string> reads;
    std::vector<std::string> documents;
    bool overflowed = false;
};

void PrintTo(const FramesRow& row, std::ostream* out)
{
    *out << row.name;
}

class PadFramesTest : public ::testing::TestWithParam<FramesRow> {};

TEST_P(PadFramesTest, CutsTheStreamAtEmptyLines)
{
    PadFrames frames;
    std::vector<std::string> documents;
    for (const std::string& bytes : GetParam().reads)
        for (std::string& document : frames.feed(bytes))
            documents.push_back(std::move(document));
    EXPECT_EQ(documents, GetParam().documents);
    EXPECT_EQ(frames.overflowed(), GetParam().overflowed);
}

const std::string kOverCap(PadFrames::kMostDocumentBytes + 1, 'x');

INSTANTIATE_TEST_SUITE_P(Streams, PadFramesTest,
    ::testing::Values(FramesRow{"OneDocument", {"{\r\n\"a\": 1\r\n}\r\n\r\n"}, {"{\r\n\"a\": 1\r\n}\r\n"}},
        FramesRow{"TwoDocumentsInOneRead", {"{\"a\": 1}\r\n\r\n{\"b\": 2}\r\n\r\n"},
            {"{\"a\": 1}\r\n", "{\"b\": 2}\r\n"}},
        FramesRow{"SplitAcrossReads", {"{\"a\"", ": 1}\r", "\n\r", "\n{\"b\""}, {"{\"a\": 1}\r\n"}},
        FramesRow{"BareLineFeeds", {"{\n\"a\": 1\n}\n\n"}, {"{\n\"a\": 1\n}\n"}},
        FramesRow{"MixedLineEnds", {"{\"a\": 1}\n\r\n"}, {"{\"a\": 1}\n"}},
        FramesRow{"BlankLinesBeforeADocument", {"\r\n\n\r\n{\"a\": 1}\r\n\r\n"}, {"{\"a\": 1}\r\n"}},
        FramesRow{"NoEndYet", {"{\"a\": 1}\r\n"}, {}},
        FramesRow{"CrInsideALineIsNoEnd", {"{\"a\": 1}\r\r\n{}\r\n\r\n"}, {"{\"a\": 1}\r\r\n{}\r\n"}},
        FramesRow{"LineOverTheCap", {"{\"a\": 1}\r\n\r\n", kOverCap, "\r\n\r\n{\"b\": 2}\r\n\r\n"},
            {"{\"a\": 1}\r\n"}, true},
        FramesRow{"LinesOverTheCapWithoutAnEmptyOne",
            {std::string(PadFrames::kMostDocumentBytes / 2, 'y') + "\r\n",
                std::string(PadFrames::kMostDocumentBytes / 2, 'y') + "\r\n"},
            {}, true},
        FramesRow{"DocumentBeforeTheOverflowInTheSameRead", {"{}\r\n\r\n" + kOverCap}, {"{}\r\n"}, true}),
    [](const ::testing::TestParamInfo<FramesRow>& info) { return info.param.name; });

TEST(PadFrames, KeepsNoneOfAHugeDocumentAndStartsAfreshWhenReset)
{
    PadFrames frames;
    const std::string tenMegabytes(10 * 1024 * 1024, 'z');
    EXPECT_TRUE(frames.feed(tenMegabytes).empty());
    EXPECT_TRUE(frames.overflowed());
    EXPECT_TRUE(frames.feed("\r\n\r\n{}\r\n\r\n").empty());
    frames.reset();
    EXPECT_FALSE(frames.overflowed());
    EXPECT_EQ(frames.feed("{}\r\n\r\n"), std::vector<std::string>{"{}\r\n"});
}

} // namespace
} // namespace tv
