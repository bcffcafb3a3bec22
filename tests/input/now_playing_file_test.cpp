#include "input/now_playing_file.h"

#include "shell/failure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tv {
namespace {

using namespace std::string_literals;
using ::testing::HasSubstr;

// The reading as one line: every field, or the fault.
std::string described(const NowPlayingLayout::Reading& reading)
{
    if (!reading.song)
        return "fault: " + reading.fault;
    const IncomingSong& song = *reading.song;
    return song.artist + "|" + song.title + "|" + song.album + "|" + song.label + "|" + song.isrc + "|" +
           song.category + "|" + (song.lengthMs ? std::to_string(*song.lengthMs) : "-");
}

struct FileRow {
    std::string name;
    std::string format;
    std::string fields;
    std::string bytes;
    std::string expected;
};

void PrintTo(const FileRow& row, std::ostream* out)
{
    *out << row.name;
}

class NowPlayingFileTest : public ::testing::TestWithParam<FileRow> {};

TEST_P(NowPlayingFileTest, ReadsTheSongOrSaysWhyNone)
{
    const NowPlayingLayout layout(GetParam().format, GetParam().fields);
    EXPECT_EQ(described(layout.read(GetParam().bytes)), GetParam().expected);
}

const std::string kLongTitle(10 * 1024, 't');
const std::string kJsonSong =
    R"({"artist": "M.I.A.", "title": "Paper Planes", "album": "Kala", "label": "XL", "duration": 215.5,
        "category": "MUSIC", "isrc": "GBBKS0700507", "elapsed": 12})";
const std::string kNestedXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<NowPlaying>
  <Song title="From An Attribute">
    <Artist>M.I.A.</Artist>
    <Title>Paper Planes</Title>
  </Song>
</NowPlaying>
)";

INSTANTIATE_TEST_SUITE_P(Files, NowPlayingFileTest,
    ::testing::Values(FileRow{"TextArtistAndTitle", "text", "", "M.I.A. - Paper Planes\r\nnext line\r\n",
                          "M.I.A.|Paper Planes|||||-"},
        FileRow{"TextSplitAtTheFirstDash", "TEXT", "", "Artist - Title - Live", "Artist|Title - Live|||||-"},
        FileRow{"TextTitleAlone", "text", "", "Station ID\n", "|Station ID|||||-"},
        FileRow{"TextDashWithoutBlanksIsNoSeparator", "text", "", "Jay-Z", "|Jay-Z|||||-"},
        FileRow{"FormatBlankIsText", " ", "", "A - B", "A|B|||||-"},
        FileRow{"TextFieldsIgnored", "text", "title=/x", "A - B", "A|B|||||-"},
        FileRow{"TextEmpty", "text", "", "", "fault: is empty"},
        FileRow{"TextBlankLines", "text", "", " \r\n\r\n", "fault: is empty"},
        FileRow{"TextFirstLineEmpty", "text", "", "\nA - B", "fault: names no title"},
        FileRow{"TextArtistWithoutTitle", "text", "", "A - ", "fault: names no title"},
        FileRow{"TextWindows1252", "text", "", "Beyonc\xE9 - D\xE9j\xE0 Vu",
            "Beyonc\xC3\xA9|D\xC3\xA9j\xC3\xA0 Vu|||||-"},
        FileRow{"TextUtf8Kept", "text", "", "Beyonc\xC3\xA9 - \xE2\x82\xAC", "Beyonc\xC3\xA9|\xE2\x82\xAC|||||-"},
        FileRow{"TextUtf8ByteOrderMark", "text", "",
            "\xEF\xBB\xBF"
            "A - B",
            "A|B|||||-"},
        FileRow{"TextNul", "text", "", "A - B\0\0"s, "fault: holds NUL bytes: it is no text file"},
        FileRow{"Utf16HasNuls", "text", "",
            "\xFF\xFE"
            "A\0 \0-\0 \0B\0"s,
            "fault: holds NUL bytes: it is no text file"},
        FileRow{"Binary", "text", "", "\x89PNG\x1A\x02\x03", "fault: holds control bytes: it is no text file"},
        FileRow{"TextTenKilobyteTitle", "text", "", "A - " + kLongTitle, "A|" + kLongTitle + "|||||-"},
        FileRow{"JsonEveryField", "json", "", kJsonSong, "M.I.A.|Paper Planes|Kala|XL|GBBKS0700507|MUSIC|215500"},
        FileRow{"JsonDurationAsText", "json", "", R"({"title": "T", "duration": " 180 "})", "|T|||||180000"},
        FileRow{"JsonDurationNoNumber", "json", "", R"({"title": "T", "duration": "3 min"})", "|T|||||-"},
        FileRow{"JsonDurationNegative", "json", "", R"({"title": "T", "duration": -5})", "|T|||||-"},
        FileRow{"JsonNumberTitle", "json", "", R"({"artist": "Prince", "title": 1999})", "Prince|1999|||||-"},
        FileRow{"JsonCategories", "json", "", R"({"title": "T", "category": ["MUSIC", "POP"]})", "|T||||MUSIC/POP|-"},
        FileRow{"JsonNullsAndObjects", "json", "", R"({"artist": null, "title": "T", "album": {"name": "X"}})",
            "|T|||||-"},
        FileRow{"JsonFieldsByPointer", "json", "artist=/now/artist; Title = /now/title ;",
            R"({"now": {"artist": "A", "title": "T"}, "album": "Top Level Album"})", "A|T|Top Level Album||||-"},
        FileRow{"JsonPointerIntoAnArray", "json", "title=/songs/0/title", R"({"songs": [{"title": "First"}]})",
            "|First|||||-"},
        FileRow{"JsonPointerNowhere", "json", "title=/now/title", R"({"now": []})", "fault: names no title"},
        FileRow{"JsonArrayAtTheTop", "json", "", R"([{"title": "T"}])", "fault: names no title"},
        FileRow{"JsonNoTitle", "json", "", R"({"artist": "A"})", "fault: names no title"},
        FileRow{"JsonCutShort", "json", "", R"({"artist": "A", "title": "Paper Pl)", "fault: holds no valid JSON"},
        FileRow{"JsonText", "json", "", "A - B", "fault: holds no valid JSON"},
        FileRow{"JsonWindows1252", "json", "", "{\"title\": \"Caf\xE9\"}", "|Caf\xC3\xA9|||||-"},
        FileRow{"JsonByteOrderMark", "json", "", "\xEF\xBB\xBF{\"title\": \"T\"}", "|T|||||-"},
        FileRow{"XmlRootChildrenInAnyCase", "xml", "",
            "<song><Artist>A</Artist><TITLE>T</TITLE><Duration>200</Duration><isrc>X</isrc></song>",
            "A|T|||X||200000"},
        FileRow{"XmlDeeperElementsNotTaken", "xml", "", kNestedXml, "fault: names no title"},
        FileRow{"XmlFieldsByPath", "xml", "artist=/NowPlaying/Song/Artist;title=/NowPlaying/Song/Title", kNestedXml,
            "M.I.A.|Paper Planes|||||-"},
        FileRow{"XmlAttribute", "xml", "title=/NowPlaying/Song/@title", kNestedXml, "|From An Attribute|||||-"},
        FileRow{"XmlReferencesAndCdata", "xml", "",
            "<song>\n  <artist>Simon &amp; Garfunkel</artist>\n  <title>\n <![CDATA[<Cecilia>]]>\n </title>\n</song>",
            "Simon & Garfunkel|<Cecilia>|||||-"},
        FileRow{"XmlDeclaredLatin1", "xml", "",
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><song><title>Caf\xE9</title></song>",
            "|Caf\xC3\xA9|||||-"},
        FileRow{"XmlEntityOfItsOwnNotExpanded", "xml", "",
            "<!DOCTYPE song [<!ENTITY e \"boom\">]><song><title>&e;</title></song>", "|&e;|||||-"},
        FileRow{"XmlNotWellFormed", "xml", "", "<song><title>T</song>",
            "fault: holds no well-formed XML (Start-end tags mismatch at byte 16)"},
        FileRow{"XmlHalfWritten", "xml", "", kNestedXml.substr(0, 60),
            "fault: holds no well-formed XML (Error parsing start element tag at byte 59)"}),
    [](const ::testing::TestParamInfo<FileRow>& info) { return info.param.name; });

struct LayoutRow {
    std::string name;
    std::string format;
    std::string fields;
    std::string fault;
};

void PrintTo(const LayoutRow& row, std::ostream* out)
{
    *out << row.name;
}

class NowPlayingLayoutFaultTest : public ::testing::TestWithParam<LayoutRow> {};

TEST_P(NowPlayingLayoutFaultTest, RefusesALayoutItCannotRead)
{
    try {
        const NowPlayingLayout layout(GetParam().format, GetParam().fields);
        ADD_FAILURE() << "taken";
    } catch (const Failure& failure) {
        EXPECT_THAT(failure.description(), HasSubstr(GetParam().fault));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, NowPlayingLayoutFaultTest,
    ::testing::Values(LayoutRow{"UnknownFormat", "csv", "", "format \"csv\" is none of text, json and xml"},
                      LayoutRow{"UnknownField", "json", "singer=/a", "name \"singer\", which is none of"},
                      LayoutRow{"FieldWithoutPlace", "json", "title", "give no place for title"},
                      LayoutRow{"FieldWithEmptyPlace", "xml", "title= ", "give no place for title"},
                      LayoutRow{"PointerWithoutSlash", "json", "title=now/title", "\"now/title\", is no JSON pointer"},
                      LayoutRow{"PointerBadEscape", "json", "title=/a~2", "is no JSON pointer"},
                      LayoutRow{"BrokenXPath", "xml", "title=/a[", "\"/a[\", is no XPath"}),
    [](const ::testing::TestParamInfo<LayoutRow>& info) { return info.param.name; });

} // namespace
} // namespace tv
