#include "history/report_formats.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace tv::history {
namespace {

using namespace std::chrono;

PlayRecord play(const std::string& artist, const std::string& title)
{
    PlayRecord p;
    p.id = "0123456789abcdef0123456789abcdef";
    p.start = startAt(platform::LocalDateTime{2026, 12, 12, 21, 5, 3}, 60);
    p.artist = artist;
    p.title = title;
    p.categories = "MUSIC/POP";
    p.published = artist + " - " + title;
    p.durationSeconds = 214;
    p.album = "Tides";
    p.label = "Quillfen Records";
    p.isrc = "GBAYE0601498";
    p.listeners = {{0, 12, 15}, {1, 3, 4}};
    p.serviceListeners = 9;
    p.outcomes = {{"Stream 1", true, ""}};
    return p;
}

const ReportService kService{"KQFN-FM", "B"};

std::string report(ReportFormat format, const std::vector<PlayRecord>& plays, ReportFigures* figures = nullptr)
{
    std::ostringstream out;
    const ReportFigures written = writeReport(out, format, plays, kService);
    if (figures != nullptr)
        *figures = written;
    return out.str();
}

// An awkward text and how each format must carry it: CSV quoted, SoundExchange with no control character
// left, JSON as the UTF-8 text. Artist, title and published text all carry it.
struct Hostile {
    const char* name;
    std::string text;
    std::string csv;
    std::string delimited;
    std::string utf8;
};

void PrintTo(const Hostile& h, std::ostream* os)
{
    *os << h.name;
}

const std::string kCafeUtf8 = "Caf\xC3\xA9 \xE2\x80\x9CTacvba\xE2\x80\x9D";
const std::string kBjorkUtf8 = "Bj\xC3\xB6rk \xE2\x80\x94 \xE6\x9D\xB1\xE4\xBA\xAC";

class HostileText : public ::testing::TestWithParam<Hostile> {
protected:
    static std::vector<PlayRecord> plays()
    {
        PlayRecord p = play(GetParam().text, GetParam().text);
        p.published = GetParam().text;
        return {p};
    }
};

TEST_P(HostileText, CsvQuotesIt)
{
    const Hostile& h = GetParam();
    EXPECT_EQ(report(ReportFormat::Csv, plays()),
              "date,start_time,duration_seconds,artist,title,album,label,isrc,categories,listeners,published_text\r\n"
              "2026-12-12,21:05:03,214," +
                  h.csv + "," + h.csv + ",Tides,Quillfen Records,GBAYE0601498,MUSIC/POP,19," + h.csv + "\r\n");
}

TEST_P(HostileText, SoundExchangeKeepsItOnOneLineInItsField)
{
    const Hostile& h = GetParam();
    EXPECT_EQ(report(ReportFormat::SoundExchange, plays()),
              "NAME_OF_SERVICE\tTRANSMISSION_CATEGORY\tFEATURED_ARTIST\tSOUND_RECORDING_TITLE\tISRC\tALBUM_TITLE"
              "\tMARKETING_LABEL\tACTUAL_TOTAL_PERFORMANCES\r\n"
              "KQFN-FM\tB\t" +
                  h.delimited + "\t" + h.delimited + "\tGBAYE0601498\tTides\tQuillfen Records\t19\r\n");
}

TEST_P(HostileText, JsonReadsItBackAsUtf8)
{
    const Hostile& h = GetParam();
    const nlohmann::json json = nlohmann::json::parse(report(ReportFormat::Json, plays()));
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["artist"], h.utf8);
    EXPECT_EQ(json[0]["title"], h.utf8);
    EXPECT_EQ(json[0]["published"], h.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HostileText,
    ::testing::Values(
        Hostile{"Plain", "Nora Vale", "Nora Vale", "Nora Vale", "Nora Vale"},
        Hostile{"Comma", "Crosby, Stills & Nash", "\"Crosby, Stills & Nash\"", "Crosby, Stills & Nash",
                "Crosby, Stills & Nash"},
        Hostile{"Quotes", "Say \"Hi\"", "\"Say \"\"Hi\"\"\"", "Say \"Hi\"", "Say \"Hi\""},
        Hostile{"Tab", "A\tB", "\"A\tB\"", "A B", "A\tB"},
        Hostile{"LineEnds", "One\r\nTwo\nThree", "\"One\r\nTwo\nThree\"", "One  Two Three", "One\r\nTwo\nThree"},
        Hostile{"Nul", std::string("Nu\0ll", 5), "Null", "Null", "Null"},
        Hostile{"Windows1252", "Caf\xE9 \x93Tacvba\x94", kCafeUtf8, kCafeUtf8, kCafeUtf8},
        Hostile{"Utf8", kBjorkUtf8, kBjorkUtf8, kBjorkUtf8, kBjorkUtf8},
        Hostile{"BrokenUtf8", "\xC3(\xFF", "\xC3\x83(\xC3\xBF", "\xC3\x83(\xC3\xBF", "\xC3\x83(\xC3\xBF"},
        Hostile{"FieldSeparatorsTogether", ",\"\t\r\n", "\",\"\"\t\r\n\"", ",\"   ", ",\"\t\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A text a spreadsheet would run as a formula, in every text cell of a play and of the service, and the cell
// CSV and SoundExchange give it.
struct Formula {
    const char* name;
    std::string text;
    std::string csv;
    std::string delimited;
};

void PrintTo(const Formula& f, std::ostream* os)
{
    *os << f.name;
}

class FormulaText : public ::testing::TestWithParam<Formula> {
protected:
    static std::vector<PlayRecord> plays()
    {
        PlayRecord p = play(GetParam().text, GetParam().text);
        p.album = p.label = p.isrc = p.categories = p.published = GetParam().text;
        return {p};
    }
    static std::string report(ReportFormat format)
    {
        std::ostringstream out;
        writeReport(out, format, plays(), {GetParam().text, GetParam().text});
        return out.str();
    }
};

TEST_P(FormulaText, CsvShowsItAsText)
{
    const std::string& c = GetParam().csv;
    EXPECT_EQ(report(ReportFormat::Csv),
              "date,start_time,duration_seconds,artist,title,album,label,isrc,categories,listeners,published_text\r\n"
              "2026-12-12,21:05:03,214," +
                  c + "," + c + "," + c + "," + c + "," + c + "," + c + ",19," + c + "\r\n");
}

TEST_P(FormulaText, SoundExchangeShowsItAsText)
{
    const std::string& d = GetParam().delimited;
    EXPECT_EQ(report(ReportFormat::SoundExchange),
              "NAME_OF_SERVICE\tTRANSMISSION_CATEGORY\tFEATURED_ARTIST\tSOUND_RECORDING_TITLE\tISRC\tALBUM_TITLE"
              "\tMARKETING_LABEL\tACTUAL_TOTAL_PERFORMANCES\r\n" +
                  d + "\t" + d + "\t" + d + "\t" + d + "\t" + d + "\t" + d + "\t" + d + "\t19\r\n");
}

TEST_P(FormulaText, JsonKeepsItExact)
{
    const nlohmann::json json = nlohmann::json::parse(report(ReportFormat::Json));
    ASSERT_EQ(json.size(), 1u);
    const std::string exact = cleanText(GetParam().text);
    for (const char* key : {"artist", "title", "album", "label", "isrc", "categories", "published"})
        EXPECT_EQ(json[0][key], exact) << key;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FormulaText,
    ::testing::Values(
        Formula{"Equals", "=HYPERLINK(\"http://127.0.0.1/\",\"x\")",
                "\"'=HYPERLINK(\"\"http://127.0.0.1/\"\",\"\"x\"\")\"", "'=HYPERLINK(\"http://127.0.0.1/\",\"x\")"},
        Formula{"Plus", "+1+cmd|' /C calc'!A0", "'+1+cmd|' /C calc'!A0", "'+1+cmd|' /C calc'!A0"},
        Formula{"Minus", "-2+3", "'-2+3", "'-2+3"},
        Formula{"TextLikeANegativeNumber", "-5", "'-5", "'-5"},
        Formula{"At", "@SUM(A1:A9)", "'@SUM(A1:A9)", "'@SUM(A1:A9)"},
        Formula{"Tab", "\t=1+1", "\"'\t=1+1\"", "' =1+1"},
        Formula{"CarriageReturn", "\r=1+1", "\"'\r=1+1\"", "' =1+1"},
        Formula{"AfterANulIsDropped", std::string("\0=1+1", 5), "'=1+1", "'=1+1"},
        Formula{"Windows1252", "=Caf\xE9", "'=Caf\xC3\xA9", "'=Caf\xC3\xA9"},
        Formula{"NotFirst", "A=B+C-D@E", "A=B+C-D@E", "A=B+C-D@E"},
        Formula{"AfterABlank", " =1+1", " =1+1", " =1+1"},
        Formula{"Apostrophe", "'=1", "'=1", "'=1"},
        Formula{"Empty", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Reports, AFigureIsTheNumberItIsEvenBelowZero)
{
    PlayRecord odd = play("A", "B");
    odd.durationSeconds = -3;
    EXPECT_NE(report(ReportFormat::Csv, {odd}).find("\r\n2026-12-12,21:05:03,-3,A,B,"), std::string::npos);
}

TEST(Reports, APlayNoRowCountedIsReportedWithZeroPerformancesAndCounted)
{
    PlayRecord unheard = play("Mira Okafor", "Slow River");
    unheard.listeners.clear();
    unheard.durationSeconds.reset();
    ReportFigures figures;

    const std::string sx = report(ReportFormat::SoundExchange, {play("A", "B"), unheard}, &figures);
    EXPECT_NE(sx.find("\tMira Okafor\tSlow River\tGBAYE0601498\tTides\tQuillfen Records\t0\r\n"), std::string::npos);
    EXPECT_EQ(figures.plays, 2u);
    EXPECT_EQ(figures.withoutListeners, 1u);

    EXPECT_NE(report(ReportFormat::Csv, {unheard}).find("2026-12-12,21:05:03,,Mira Okafor,Slow River,Tides,"
                                                        "Quillfen Records,GBAYE0601498,MUSIC/POP,,"),
              std::string::npos);
    const nlohmann::json json = nlohmann::json::parse(report(ReportFormat::Json, {unheard}));
    EXPECT_TRUE(json[0]["listeners"].is_null());
    EXPECT_TRUE(json[0]["duration_seconds"].is_null());
    EXPECT_TRUE(json[0].at("length").is_null()) << "a length the playout did not tell";
}

// The length the playout told, in seconds with its milliseconds, as the JSON report writes it.
struct Length {
    const char* name;
    std::optional<std::int64_t> milliseconds;
    std::string written;
};

void PrintTo(const Length& l, std::ostream* os)
{
    *os << l.name;
}

class JsonLength : public ::testing::TestWithParam<Length> {};

TEST_P(JsonLength, IsSecondsWithTheMillisecondsKept)
{
    PlayRecord p = play("A", "B");
    p.lengthMs = GetParam().milliseconds;
    EXPECT_NE(report(ReportFormat::Json, {p}).find(",\"length\":" + GetParam().written + ",\"categories\":"),
              std::string::npos)
        << report(ReportFormat::Json, {p});
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, JsonLength,
    ::testing::Values(Length{"WholeSeconds", 215'000, "215.0"}, Length{"Milliseconds", 215'123, "215.123"},
                      Length{"OneMillisecond", 1, "0.001"}, Length{"Zero", 0, "0.0"},
                      Length{"AboveADay", 90'061'001, "90061.001"}, Length{"Untold", std::nullopt, "null"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Reports, JsonKeepsEveryFigure)
{
    PlayRecord told = play("A", "B");
    told.lengthMs = 215'500;
    const nlohmann::json json = nlohmann::json::parse(report(ReportFormat::Json, {told}));
    EXPECT_EQ(json[0], nlohmann::json::parse(R"({
        "id": "0123456789abcdef0123456789abcdef", "start": "2026-12-12T21:05:03+01:00", "duration_seconds": 214,
        "artist": "A", "title": "B", "album": "Tides", "label": "Quillfen Records", "isrc": "GBAYE0601498",
        "length": 215.5, "categories": "MUSIC/POP", "listeners": 19,
        "streams": [{"row": 0, "first": 12, "highest": 15}, {"row": 1, "first": 3, "highest": 4}],
        "service_listeners": 9, "published": "A - B",
        "outcomes": [{"target": "Stream 1", "published": true, "detail": ""}]})"));
}

TEST(Reports, NoPlaysGiveTheHeaderOrAnEmptyArray)
{
    EXPECT_EQ(report(ReportFormat::Json, {}), "[]\n");
    EXPECT_EQ(nlohmann::json::parse(report(ReportFormat::Json, {play("A", "B"), play("C", "D")})).size(), 2u);
    EXPECT_EQ(report(ReportFormat::Csv, {}),
              "date,start_time,duration_seconds,artist,title,album,label,isrc,categories,listeners,published_text\r\n");
}

TEST(Reports, FormatsByName)
{
    EXPECT_EQ(reportFormatNamed("csv"), ReportFormat::Csv);
    EXPECT_EQ(reportFormatNamed("soundexchange"), ReportFormat::SoundExchange);
    EXPECT_EQ(reportFormatNamed("json"), ReportFormat::Json);
    EXPECT_EQ(reportFormatNamed("CSV"), std::nullopt);
    EXPECT_EQ(reportFormatNamed(""), std::nullopt);
}

struct Name {
    const char* name;
    ReportFormat format;
    ReportService service;
    std::string expected;
};

class DefaultName : public ::testing::TestWithParam<Name> {};

TEST_P(DefaultName, FollowsTheRuleAndMakesNoPath)
{
    const Day first{year{2007}, January, day{15}};
    const Day last{year{2007}, January, day{21}};
    EXPECT_EQ(defaultReportName(GetParam().format, GetParam().service, first, last), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DefaultName,
    ::testing::Values(Name{"SoundExchange", ReportFormat::SoundExchange, {"KFAKE", "H"},
                           "KFAKE20070115_20070121_H.txt"},
                      Name{"NameWithPathAndBlanks", ReportFormat::SoundExchange, {"../K Q/F\\N", "B"},
                           "KQFN20070115_20070121_B.txt"},
                      Name{"NoNameNoCategory", ReportFormat::SoundExchange, {"", ""}, "Station20070115_20070121.txt"},
                      Name{"Csv", ReportFormat::Csv, kService, "plays_20070115_20070121.csv"},
                      Name{"Json", ReportFormat::Json, kService, "plays_20070115_20070121.json"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tv::history
