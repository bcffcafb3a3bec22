#include "net/http_client.h"
#include "streams/stream_status.h"

#include "shoutcast2_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

namespace tv {

void PrintTo(const StreamFigures& figures, std::ostream* out)
{
    *out << figures.listeners << " of " << (figures.maxListeners ? std::to_string(*figures.maxListeners) : "-")
         << ", peak " << figures.peak << ", " << ::testing::PrintToString(figures.title);
}

void PrintTo(MetadataAnswer answer, std::ostream* out)
{
    constexpr const char* kNames[] = {"Updated", "NotAuthorised", "NoSuchSource", "Refused"};
    *out << kNames[static_cast<int>(answer)];
}

namespace {

using namespace std::string_literals;
using test::shoutcast2StatsJson;
using test::shoutcast2StatsXml;

StreamFigures shown(std::int32_t listeners, std::optional<std::int32_t> maxListeners, std::int32_t peak,
                    std::string title)
{
    return {listeners, maxListeners, peak, std::move(title)};
}

std::string withHead(const std::string& head, const std::string& body)
{
    return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// RFC 9112 7.1: the body in chunks of at most `size` bytes, then the last chunk.
std::string chunked(const std::string& body, std::size_t size)
{
    std::string out;
    for (std::size_t at = 0; at < body.size(); at += size) {
        const std::string piece = body.substr(at, size);
        char hex[16];
        std::snprintf(hex, sizeof hex, "%zx", piece.size());
        out += hex + "\r\n"s + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// ---- Icecast 2 ----

// As Icecast 2.4.4 sent them on loopback: the head, the server's own members, a source that has had no title yet,
// the same source with a listener (peak 2) and a title set in UTF-8, and a second source.
const std::string kIcecastHead = "HTTP/1.0 200 OK\r\nServer: Icecast 2.4.4\r\nConnection: Close\r\n"
                                 "Date: Sun, 13 Dec 2026 02:00:51 GMT\r\n"
                                 "Content-Type: application/json; charset=UTF-8\r\n"
                                 "Cache-Control: no-cache, no-store\r\nExpires: Mon, 26 Jul 1997 05:00:00 GMT\r\n"
                                 "Pragma: no-cache\r\n";
const std::string kIcestats =
    R"({"icestats":{"admin":"test@localhost","host":"127.0.0.1","location":"loopback","server_id":"Icecast 2.4.4",)"
    R"("server_start":"Sun, 13 Dec 2026 02:00:45 +0000","server_start_iso8601":"2026-12-13T02:00:45+0000",)";
const std::string kNewSource =
    R"({"genre":"various","listener_peak":0,"listeners":0,"listenurl":"http://127.0.0.1:51411/live",)"
    R"("server_description":"Unspecified description","server_name":"test /live","server_type":"audio/mpeg",)"
    R"("stream_start":"Sun, 13 Dec 2026 02:00:50 +0000","stream_start_iso8601":"2026-12-13T02:00:50+0000",)"
    R"("dummy":null})";
const std::string kLiveSource =
    R"({"genre":"various","listener_peak":2,"listeners":1,"listenurl":"http://127.0.0.1:51411/live",)"
    R"("server_description":"Unspecified description","server_name":"test /live","server_type":"audio/mpeg",)"
    R"("stream_start":"Sun, 13 Dec 2026 02:00:50 +0000","stream_start_iso8601":"2026-12-13T02:00:50+0000",)"
    "\"title\":\"Caf\xC3\xA9 &#8364; &#937; & <b> \\\"q\\\" \\\\ &#127925;\",\"dummy\":null}";
const std::string kLiveTitle = "Caf\xC3\xA9 \xE2\x82\xAC \xCE\xA9 & <b> \"q\" \\ \xF0\x9F\x8E\xB5";
const std::string kSecondSource =
    R"({"genre":"various","listener_peak":0,"listeners":0,"listenurl":"http://127.0.0.1:51411/second.ogg",)"
    R"("server_description":"Unspecified description","server_name":"test /second.ogg",)"
    R"("server_type":"audio/mpeg","stream_start":"Sun, 13 Dec 2026 02:01:08 +0000",)"
    R"("stream_start_iso8601":"2026-12-13T02:01:08+0000","title":"Other - Song","dummy":null})";

std::string icecast(const std::string& sources)
{
    return withHead(kIcecastHead, kIcestats + "\"source\":" + sources + "}}");
}

// A source on /live with the members given.
std::string live(const std::string& members)
{
    return R"({"listenurl":"http://127.0.0.1:8000/live",)" + members + "}";
}

// Arrays in arrays, `levels` deep.
std::string nested(std::size_t levels)
{
    return std::string(levels, '[') + std::string(levels, ']');
}

struct IcecastRow {
    const char* name;
    std::string reply;
    std::optional<StreamFigures> figures;
    std::string mount = "/live";
};

void PrintTo(const IcecastRow& row, std::ostream* out)
{
    *out << row.name;
}

class IcecastStatus : public ::testing::TestWithParam<IcecastRow> {};

TEST_P(IcecastStatus, ReadsTheSourceOfTheMount)
{
    EXPECT_EQ(readIcecastStatus(GetParam().reply, GetParam().mount), GetParam().figures);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, IcecastStatus,
    ::testing::Values(
        IcecastRow{"OneSource", icecast(kLiveSource), shown(1, std::nullopt, 2, kLiveTitle)},
        IcecastRow{"NoTitleYet", icecast(kNewSource), shown(0, std::nullopt, 0, "")},
        IcecastRow{"MountWithoutItsSlash", icecast(kLiveSource), shown(1, std::nullopt, 2, kLiveTitle), "live"},
        IcecastRow{"FirstOfSeveral", icecast("[" + kLiveSource + "," + kSecondSource + "]"),
                   shown(1, std::nullopt, 2, kLiveTitle)},
        IcecastRow{"SecondOfSeveral", icecast("[" + kLiveSource + "," + kSecondSource + "]"),
                   shown(0, std::nullopt, 0, "Other - Song"), "/second.ogg"},
        IcecastRow{"MountMissing", icecast("[" + kLiveSource + "," + kSecondSource + "]"), std::nullopt, "/other"},
        IcecastRow{"MountIsOnlyTheStartOfAnother", icecast(kSecondSource), std::nullopt, "/second"},
        IcecastRow{"MountIsOnlyTheEndOfAnother",
                   icecast(R"([{"listenurl":"http://h:8000/a/live","listeners":7,"listener_peak":7},)" +
                           live(R"("listeners":1,"listener_peak":1)") + "]"),
                   shown(1, std::nullopt, 1, "")},
        IcecastRow{"MountWithASlashInside",
                   icecast(R"({"listenurl":"http://h:8000/a/live","listeners":7,"listener_peak":7})"),
                   shown(7, std::nullopt, 7, ""), "/a/live"},
        IcecastRow{"EmptyMount", icecast(kLiveSource), std::nullopt, ""},
        IcecastRow{"NoSourceAtAll", withHead(kIcecastHead, kIcestats + R"("dummy":null}})"), std::nullopt},
        IcecastRow{"SourceIsNull", icecast("null"), std::nullopt},
        IcecastRow{"SourceIsText", icecast(R"("http://127.0.0.1:8000/live")"), std::nullopt},
        IcecastRow{"SourcesThatAreNoObjects", icecast(R"([1,"/live",null,[]])"), std::nullopt},
        IcecastRow{"NoListenUrl", icecast(R"({"listeners":1,"listener_peak":1})"), std::nullopt},
        IcecastRow{"IcestatsNotAnObject", withHead(kIcecastHead, R"({"icestats":[]})"), std::nullopt},
        IcecastRow{"NotAnObject", withHead(kIcecastHead, "[" + kLiveSource + "]"), std::nullopt},
        // Icecast writes a control character in a title as it stands, which JSON does not allow.
        IcecastRow{"ControlCharacterInATitle",
                   icecast(live("\"listeners\":0,\"listener_peak\":0,\"title\":\"Tab\\tCtl\x01Nl\\nEnd\"")),
                   std::nullopt},
        IcecastRow{"Truncated", icecast(kLiveSource).substr(0, icecast(kLiveSource).size() - 40), std::nullopt},
        IcecastRow{"OnlyTheHead", kIcecastHead + "\r\n", std::nullopt},
        IcecastRow{"Empty", "", std::nullopt},
        IcecastRow{"NotFound", "HTTP/1.0 404 File Not Found\r\n\r\n<b>The file you requested could not be found</b>",
                   std::nullopt},
        IcecastRow{"LargestCounts", icecast(live(R"("listeners":2147483647,"listener_peak":2147483647)")),
                   shown(2147483647, std::nullopt, 2147483647, "")},
        IcecastRow{"CountBeyond32Bits", icecast(live(R"("listeners":2147483648,"listener_peak":0)")), std::nullopt},
        IcecastRow{"CountBeyond64Bits", icecast(live(R"("listeners":0,"listener_peak":99999999999999999999999)")),
                   std::nullopt},
        IcecastRow{"NegativeCount", icecast(live(R"("listeners":-1,"listener_peak":0)")), std::nullopt},
        IcecastRow{"FractionalCount", icecast(live(R"("listeners":3.0,"listener_peak":0)")), std::nullopt},
        IcecastRow{"CountsAsStrings", icecast(live(R"("listeners":"3","listener_peak":"05")")),
                   shown(3, std::nullopt, 5, "")},
        IcecastRow{"CountAsAStringThatIsNoNumber", icecast(live(R"("listeners":"three","listener_peak":0)")),
                   std::nullopt},
        IcecastRow{"CountAsAnObject", icecast(live(R"("listeners":{"n":3},"listener_peak":0)")), std::nullopt},
        IcecastRow{"PeakMissing", icecast(live(R"("listeners":3)")), std::nullopt},
        IcecastRow{"TitleAsANumber", icecast(live(R"("listeners":0,"listener_peak":0,"title":1999)")),
                   shown(0, std::nullopt, 0, "1999")},
        IcecastRow{"TitleIsNull", icecast(live(R"("listeners":0,"listener_peak":0,"title":null)")),
                   shown(0, std::nullopt, 0, "")},
        IcecastRow{"TitleReferences",
                   icecast(live(R"("listeners":0,"listener_peak":0,"title":"&#8364;&#x20ac;&#X20AC;&amp;)"
                                R"(&#0;&#55296;&#1114112;&#x;&#65&#9999999999;")")),
                   shown(0, std::nullopt, 0,
                         "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC&amp;&#0;&#55296;&#1114112;&#x;&#65&#9999999999;")},
        IcecastRow{"TitleEscapedInJson",
                   icecast(live(R"("listeners":0,"listener_peak":0,"title":"\u00e9\u20AC\ud83c\udfb5\/")")),
                   shown(0, std::nullopt, 0, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5/")},
        IcecastRow{"TitleInWindows1252",
                   icecast(live("\"listeners\":0,\"listener_peak\":0,\"title\":\"Caf\xE9 \x80\"")),
                   shown(0, std::nullopt, 0, "Caf\xC3\xA9 \xE2\x82\xAC")},
        IcecastRow{"ChunkedBody",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                       chunked(kIcestats + "\"source\":" + kLiveSource + "}}", 100),
                   shown(1, std::nullopt, 2, kLiveTitle)},
        IcecastRow{"NestedAsDeepAsAllowed", icecast(live(R"("listeners":0,"listener_peak":0,"x":)" + nested(61))),
                   shown(0, std::nullopt, 0, "")},
        IcecastRow{"NestedTooDeep", icecast(live(R"("listeners":0,"listener_peak":0,"x":)" + nested(62))),
                   std::nullopt},
        IcecastRow{"NoHead", kIcestats + "\"source\":" + kLiveSource + "}}", shown(1, std::nullopt, 2, kLiveTitle)}),
    [](const auto& info) { return std::string(info.param.name); });

// No reply grows beyond HttpClient::kMaxReplyBytes; one that size is read whole.
TEST(IcecastStatusSize, TheLargestReplyTakenIsRead)
{
    const std::string description(HttpClient::kMaxReplyBytes - 200, 'd');
    const std::string reply = icecast(
        "[" + live(R"("server_description":")" + description + R"(","listeners":4,"listener_peak":6)") + "]");
    EXPECT_EQ(readIcecastStatus(reply, "/live"), shown(4, std::nullopt, 6, ""));
}

TEST(IcecastStatusSize, AMegabyteOfSourcesIsRead)
{
    std::string sources = "[";
    while (sources.size() < 1'000'000)
        sources += kSecondSource + ",";
    const std::string reply = icecast(sources + kLiveSource + "]");
    EXPECT_EQ(readIcecastStatus(reply, "/live"), shown(1, std::nullopt, 2, kLiveTitle));
}

TEST(IcecastStatusSize, DeepNestingIsNoStatus)
{
    const std::size_t half = HttpClient::kMaxReplyBytes / 2;
    const std::string nesting = std::string(half, '[') + std::string(half, ']');
    EXPECT_EQ(readIcecastStatus(icecast(nesting), "/live"), std::nullopt);
    EXPECT_EQ(readIcecastStatus(icecast(std::string(2 * half, '[')), "/live"), std::nullopt);
}

// ---- Icecast 2 metadata updates ----

const std::string kUpdated = withHead("HTTP/1.0 200 OK\r\nServer: Icecast 2.4.4\r\nConnection: Close\r\n"
                                      "Date: Sun, 13 Dec 2026 02:00:57 GMT\r\nContent-Type: text/xml; charset=utf-8\r\n"
                                      "Cache-Control: no-cache, no-store\r\nExpires: Mon, 26 Jul 1997 05:00:00 GMT\r\n"
                                      "Pragma: no-cache\r\n",
                                      "<?xml version=\"1.0\"?>\n<iceresponse><message>Metadata update successful"
                                      "</message><return>1</return></iceresponse>\n");
const std::string kNotAuthorised =
    "HTTP/1.0 401 Authentication Required\r\nServer: Icecast 2.4.4\r\nConnection: Close\r\n"
    "Date: Sun, 13 Dec 2026 02:00:57 GMT\r\nContent-Type: text/plain; charset=utf-8\r\n"
    "WWW-Authenticate: Basic realm=\"Icecast2 Server\"\r\nCache-Control: no-cache, no-store\r\n"
    "Expires: Mon, 26 Jul 1997 05:00:00 GMT\r\nPragma: no-cache\r\n\r\nYou need to authenticate\r\n";

std::string icecastError(const std::string& message)
{
    return "HTTP/1.0 400 Bad Request\r\nServer: Icecast 2.4.4\r\nConnection: Close\r\n"
           "Date: Sun, 13 Dec 2026 02:00:57 GMT\r\nContent-Type: text/html; charset=utf-8\r\n"
           "Cache-Control: no-cache, no-store\r\nExpires: Mon, 26 Jul 1997 05:00:00 GMT\r\nPragma: no-cache\r\n\r\n"
           "<html><head><title>Error 400</title></head><body><b>400 - " +
           message + "</b></body></html>\r\n";
}

std::string xmlAnswer(const std::string& body)
{
    return "HTTP/1.0 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n\r\n" + body;
}

struct MetadataRow {
    const char* name;
    std::string reply;
    MetadataAnswer answer;
};

void PrintTo(const MetadataRow& row, std::ostream* out)
{
    *out << row.name;
}

class IcecastMetadata : public ::testing::TestWithParam<MetadataRow> {};

TEST_P(IcecastMetadata, TellsWhatBecameOfTheUpdate)
{
    EXPECT_EQ(readIcecastMetadataAnswer(GetParam().reply), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, IcecastMetadata,
    ::testing::Values(
        MetadataRow{"Updated", kUpdated, MetadataAnswer::Updated},
        MetadataRow{"NotAuthorised", kNotAuthorised, MetadataAnswer::NotAuthorised},
        MetadataRow{"NoSuchSource", icecastError("Source does not exist"), MetadataAnswer::NoSuchSource},
        MetadataRow{"MissingParameter", icecastError("Missing parameter"), MetadataAnswer::NoSuchSource},
        MetadataRow{"ReturnZero",
                    xmlAnswer("<?xml version=\"1.0\"?>\n<iceresponse><message>No such mount</message>"
                              "<return>0</return></iceresponse>\n"),
                    MetadataAnswer::Refused},
        MetadataRow{"ReturnWithBlanks", xmlAnswer("<iceresponse>\n  <return> 1 </return>\n</iceresponse>"),
                    MetadataAnswer::Updated},
        MetadataRow{"ReturnNestedDeeper", xmlAnswer("<iceresponse><x><return>1</return></x></iceresponse>"),
                    MetadataAnswer::Refused},
        MetadataRow{"OtherRoot", xmlAnswer("<response><return>1</return></response>"), MetadataAnswer::Refused},
        MetadataRow{"TruncatedXml", kUpdated.substr(0, kUpdated.size() - 20), MetadataAnswer::Refused},
        MetadataRow{"WronglyNested", xmlAnswer("<iceresponse><return>1</iceresponse></return>"),
                    MetadataAnswer::Refused},
        MetadataRow{"OldStyleAnswer",
                    "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>Metadata update successful"
                    "</body></html>",
                    MetadataAnswer::Refused},
        MetadataRow{"ReturnInText", xmlAnswer("<return>1</return> and more"), MetadataAnswer::Refused},
        MetadataRow{"Forbidden", "HTTP/1.0 403 Forbidden\r\n\r\n<return>1</return>", MetadataAnswer::Refused},
        MetadataRow{"ChunkedXml",
                    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                        chunked("<iceresponse><return>1</return></iceresponse>", 7),
                    MetadataAnswer::Updated},
        MetadataRow{"Empty", "", MetadataAnswer::Refused},
        MetadataRow{"ClosedMidHead", kUpdated.substr(0, 40), MetadataAnswer::Refused}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Shoutcast 2 ----

const std::string kStatsHead = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n";
const std::string kStatsXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<SHOUTCASTSERVER><CURRENTLISTENERS>3"
    "</CURRENTLISTENERS><PEAKLISTENERS>5</PEAKLISTENERS><MAXLISTENERS>32</MAXLISTENERS><UNIQUELISTENERS>3"
    "</UNIQUELISTENERS><AVERAGETIME>61</AVERAGETIME><SERVERGENRE>Misc</SERVERGENRE><SERVERTITLE>Radio &amp; More"
    "</SERVERTITLE><SONGTITLE>Artist - Title</SONGTITLE><STREAMHITS>9</STREAMHITS><STREAMSTATUS>1</STREAMSTATUS>"
    "<STREAMPATH>/stream/1/</STREAMPATH><BITRATE>128</BITRATE><CONTENT>audio/mpeg</CONTENT></SHOUTCASTSERVER>\n";
const std::string kStatsJson =
    R"({"currentlisteners":3,"peaklisteners":5,"maxlisteners":32,"uniquelisteners":3,"averagetime":61,)"
    R"("servergenre":"Misc","servertitle":"Radio & More","songtitle":"Artist - Title","streamhits":9,)"
    R"("streamstatus":1,"streampath":"/stream/1/","bitrate":"128","content":"audio/mpeg"})";

// A stats document with the figures' elements as given (names and texts as they stand).
std::string stats(const std::string& elements)
{
    return withHead(kStatsHead, "<SHOUTCASTSERVER>" + elements + "</SHOUTCASTSERVER>");
}

std::string counts(const std::string& listeners, const std::string& peak, const std::string& maximum)
{
    return "<CURRENTLISTENERS>" + listeners + "</CURRENTLISTENERS><PEAKLISTENERS>" + peak +
           "</PEAKLISTENERS><MAXLISTENERS>" + maximum + "</MAXLISTENERS>";
}

const std::string kCounts = counts("3", "5", "32");

// Elements in elements, `levels` deep.
std::string elementsIn(std::size_t levels)
{
    std::string open;
    std::string close;
    for (std::size_t n = 0; n < levels; ++n) {
        open += "<a>";
        close += "</a>";
    }
    return open + close;
}

std::string jsonStats(const std::string& members)
{
    return withHead("HTTP/1.0 200 OK\r\nContent-Type: application/json;charset=utf-8\r\n", "{" + members + "}");
}

const std::string kJsonCounts = R"("currentlisteners":3,"peaklisteners":5,"maxlisteners":32)";

struct StatsRow {
    const char* name;
    std::string reply;
    std::optional<StreamFigures> figures;
};

void PrintTo(const StatsRow& row, std::ostream* out)
{
    *out << row.name;
}

class Shoutcast2Stats : public ::testing::TestWithParam<StatsRow> {};

TEST_P(Shoutcast2Stats, ReadsTheFiguresAndTheTitle)
{
    EXPECT_EQ(readShoutcast2Stats(GetParam().reply), GetParam().figures);
}

const StreamFigures kArtistTitle = shown(3, 32, 5, "Artist - Title");

INSTANTIATE_TEST_SUITE_P(
    Xml, Shoutcast2Stats,
    ::testing::Values(
        StatsRow{"Document", withHead(kStatsHead, kStatsXml), kArtistTitle},
        StatsRow{"FromTheStandIn", withHead(kStatsHead, shoutcast2StatsXml(2, {7, 9, 50, "A & <B>"})),
                 shown(7, 50, 9, "A & <B>")},
        StatsRow{"LowerCaseNames",
                 withHead(kStatsHead, "<shoutcastserver><currentlisteners>3</currentlisteners><peaklisteners>5"
                                      "</peaklisteners><maxlisteners>32</maxlisteners><songtitle>Artist - Title"
                                      "</songtitle></shoutcastserver>"),
                 kArtistTitle},
        StatsRow{"MixedCaseNames",
                 withHead(kStatsHead, "<ShoutcastServer><CurrentListeners>3</CurrentListeners><PeakListeners>5"
                                      "</PeakListeners><MaxListeners>32</MaxListeners><SongTitle>Artist - Title"
                                      "</SongTitle></ShoutcastServer>"),
                 kArtistTitle},
        StatsRow{"Entities",
                 stats(kCounts + "<SONGTITLE>Tom &amp; Jerry &lt;live&gt; &quot;x&quot; &apos;y&apos; &#8364;&#x20AC;"
                                 " &amp;#8364; &unknown; &AMP; & alone</SONGTITLE>"),
                 shown(3, 32, 5,
                       "Tom & Jerry <live> \"x\" 'y' \xE2\x82\xAC\xE2\x82\xAC &#8364; &unknown; &AMP; & alone")},
        StatsRow{"CdataTitle", stats(kCounts + "<SONGTITLE><![CDATA[A & <B> &amp;]]></SONGTITLE>"),
                 shown(3, 32, 5, "A & <B> &amp;")},
        StatsRow{"TitleInWindows1252", stats(kCounts + "<SONGTITLE>Caf\xE9 \x80</SONGTITLE>"),
                 shown(3, 32, 5, "Caf\xC3\xA9 \xE2\x82\xAC")},
        StatsRow{"TitleMissing", stats(kCounts), shown(3, 32, 5, "")},
        StatsRow{"TitleEmptyElement", stats(kCounts + "<SONGTITLE/>"), shown(3, 32, 5, "")},
        StatsRow{"TitleWithAnElementInside", stats(kCounts + "<SONGTITLE>A <I>B</I> C</SONGTITLE>"),
                 shown(3, 32, 5, "A  C")},
        StatsRow{"FirstOfTwoCounts", stats(kCounts + "<CURRENTLISTENERS>9</CURRENTLISTENERS>"),
                 shown(3, 32, 5, "")},
        StatsRow{"CountsDeeperDownIgnored",
                 stats("<STREAM><CURRENTLISTENERS>9</CURRENTLISTENERS></STREAM>" + kCounts), shown(3, 32, 5, "")},
        StatsRow{"BlanksAroundCounts", stats(counts(" 3\n", "\t5", "32 ")), shown(3, 32, 5, "")},
        StatsRow{"LeadingZeros", stats(counts("003", "0", "0032")), shown(3, 32, 0, "")},
        StatsRow{"LargestCounts", stats(counts("2147483647", "2147483647", "2147483647")),
                 shown(2147483647, 2147483647, 2147483647, "")},
        StatsRow{"CountBeyond32Bits", stats(counts("2147483648", "5", "32")), std::nullopt},
        StatsRow{"CountOfManyDigits", stats(counts(std::string(5000, '9'), "5", "32")), std::nullopt},
        StatsRow{"NegativeCount", stats(counts("3", "-5", "32")), std::nullopt},
        StatsRow{"SignedCount", stats(counts("+3", "5", "32")), std::nullopt},
        StatsRow{"FractionalCount", stats(counts("3.0", "5", "32")), std::nullopt},
        StatsRow{"CountWithLetters", stats(counts("3a", "5", "32")), std::nullopt},
        StatsRow{"EmptyCount", stats(counts("", "5", "32")), std::nullopt},
        StatsRow{"CountWithAnElementInside", stats(counts("<B>3</B>", "5", "32")), std::nullopt},
        StatsRow{"CountAsAReference", stats(counts("&#51;", "5", "32")), shown(3, 32, 5, "")},
        StatsRow{"NestedAsDeepAsAllowed", stats(kCounts + elementsIn(63)), shown(3, 32, 5, "")},
        StatsRow{"NestedTooDeep", stats(kCounts + elementsIn(64)), std::nullopt},
        StatsRow{"ListenersMissing", stats("<PEAKLISTENERS>5</PEAKLISTENERS><MAXLISTENERS>32</MAXLISTENERS>"),
                 std::nullopt},
        StatsRow{"MaximumMissing",
                 stats("<CURRENTLISTENERS>3</CURRENTLISTENERS><PEAKLISTENERS>5</PEAKLISTENERS>"), std::nullopt},
        StatsRow{"WronglyNested",
                 stats("<CURRENTLISTENERS>3<PEAKLISTENERS>5</CURRENTLISTENERS></PEAKLISTENERS>"
                       "<MAXLISTENERS>32</MAXLISTENERS>"),
                 std::nullopt},
        StatsRow{"EndTagInAnotherCase", stats(kCounts + "<SONGTITLE>x</songtitle>"), std::nullopt},
        StatsRow{"UnclosedRoot", withHead(kStatsHead, "<SHOUTCASTSERVER>" + kCounts), std::nullopt},
        StatsRow{"Truncated", withHead(kStatsHead, kStatsXml.substr(0, 200)), std::nullopt},
        StatsRow{"TruncatedInATag", withHead(kStatsHead, "<SHOUTCASTSERVER>" + kCounts + "</SHOUTCASTSERV"),
                 std::nullopt},
        StatsRow{"TruncatedInAComment", stats(kCounts + "<!-- x"), std::nullopt},
        StatsRow{"OtherRoot", withHead(kStatsHead, "<ICESTATS>" + kCounts + "</ICESTATS>"), std::nullopt},
        StatsRow{"TwoRoots", withHead(kStatsHead, "<SHOUTCASTSERVER/><SHOUTCASTSERVER>" + kCounts +
                                                      "</SHOUTCASTSERVER>"),
                 std::nullopt},
        StatsRow{"TextAfterTheRoot", stats(kCounts) + "x", std::nullopt},
        StatsRow{"StrayEndTag", stats(kCounts + "</X>"), std::nullopt},
        StatsRow{"LessThanInATag", stats(kCounts + "<SONGTITLE<x>>a</SONGTITLE>"), std::nullopt},
        StatsRow{"PrologCommentsAttributesAndDoctype",
                 withHead(kStatsHead, "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE SHOUTCASTSERVER>\n<!-- up -->\n"
                                      "<SHOUTCASTSERVER version='2' note=\"a > b\"><!-- <SONGTITLE>no</SONGTITLE> -->" +
                                      kCounts + "<?pi x?><SONGTITLE lang=\"en\">Artist - Title</SONGTITLE >"
                                      "</SHOUTCASTSERVER >\n\n"),
                 kArtistTitle},
        StatsRow{"ChunkedBody",
                 "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n" +
                     chunked(kStatsXml, 17),
                 kArtistTitle},
        StatsRow{"NoHead", kStatsXml, kArtistTitle},
        StatsRow{"NotFoundPage", "HTTP/1.0 404 Not Found\r\n\r\n<html><body>Not found</body></html>", std::nullopt},
        StatsRow{"PlainText", "HTTP/1.0 200 OK\r\n\r\nStream is up", std::nullopt},
        StatsRow{"Empty", "", std::nullopt},
        StatsRow{"OnlyTheHead", kStatsHead + "\r\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Json, Shoutcast2Stats,
    ::testing::Values(
        StatsRow{"Document", jsonStats(kStatsJson.substr(1, kStatsJson.size() - 2)), kArtistTitle},
        StatsRow{"FromTheStandIn",
                 withHead(kStatsHead, shoutcast2StatsJson(2, {7, 9, 50, "A \"&\" \\ \x01 &#8364;"})),
                 shown(7, 50, 9, "A \"&\" \\ \x01 \xE2\x82\xAC")},
        StatsRow{"TitleEscapes",
                 jsonStats(kJsonCounts + R"(,"songtitle":"A \u0026 \"B\" \u20ac &#8364; &amp; &#x1F3B5;")"),
                 shown(3, 32, 5, "A & \"B\" \xE2\x82\xAC \xE2\x82\xAC &amp; \xF0\x9F\x8E\xB5")},
        StatsRow{"TitleInWindows1252", jsonStats(kJsonCounts + ",\"songtitle\":\"Caf\xE9\""),
                 shown(3, 32, 5, "Caf\xC3\xA9")},
        StatsRow{"TitleMissing", jsonStats(kJsonCounts), shown(3, 32, 5, "")},
        StatsRow{"CountsAsStrings", jsonStats(R"("currentlisteners":"3","peaklisteners":"5","maxlisteners":"32")"),
                 shown(3, 32, 5, "")},
        StatsRow{"CountBeyond32Bits",
                 jsonStats(R"("currentlisteners":3,"peaklisteners":5,"maxlisteners":4294967296)"), std::nullopt},
        StatsRow{"NegativeCount", jsonStats(R"("currentlisteners":-3,"peaklisteners":5,"maxlisteners":32)"),
                 std::nullopt},
        StatsRow{"ExponentCount", jsonStats(R"("currentlisteners":3e0,"peaklisteners":5,"maxlisteners":32)"),
                 std::nullopt},
        StatsRow{"CountIsTrue", jsonStats(R"("currentlisteners":true,"peaklisteners":5,"maxlisteners":32)"),
                 std::nullopt},
        StatsRow{"MaximumMissing", jsonStats(R"("currentlisteners":3,"peaklisteners":5)"), std::nullopt},
        StatsRow{"NamesInCapitals", jsonStats(R"("CURRENTLISTENERS":3,"PEAKLISTENERS":5,"MAXLISTENERS":32)"),
                 std::nullopt},
        StatsRow{"CountsNestedDeeper", jsonStats(R"("stream":{)" + kJsonCounts + "}"), std::nullopt},
        StatsRow{"NotAnObject", withHead(kStatsHead, "[" + kStatsJson + "]"), std::nullopt},
        StatsRow{"ObjectFollowedByMore", withHead(kStatsHead, kStatsJson + "[1]"), std::nullopt},
        StatsRow{"Invalid", jsonStats(kJsonCounts + ","), std::nullopt},
        StatsRow{"Truncated", jsonStats(kJsonCounts).substr(0, jsonStats(kJsonCounts).size() - 1), std::nullopt},
        StatsRow{"ChunkedBody",
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(kStatsJson, 10), kArtistTitle},
        StatsRow{"BlanksAndByteOrderMark", withHead(kStatsHead, "\xEF\xBB\xBF \r\n" + kStatsJson + "\n"),
                 kArtistTitle}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Shoutcast2StatsSize, TwentyMegabytesOfXmlAreRead)
{
    std::string elements;
    while (elements.size() < 20'000'000)
        elements += "<SONGHISTORY><SONG><TITLE>Old &amp; Gone</TITLE></SONG></SONGHISTORY>";
    EXPECT_EQ(readShoutcast2Stats(stats(elements + kCounts + "<SONGTITLE>" + std::string(1'000'000, 't') +
                                        "</SONGTITLE>")),
              shown(3, 32, 5, std::string(1'000'000, 't')));
}

TEST(Shoutcast2StatsSize, TwentyMegabytesOfNestingAreNoStats)
{
    const std::string nesting = elementsIn(3'000'000);
    EXPECT_EQ(readShoutcast2Stats(stats(kCounts + nesting)), std::nullopt);
    EXPECT_EQ(readShoutcast2Stats(stats(kCounts + nesting.substr(0, nesting.size() / 2))), std::nullopt);
}

TEST(Shoutcast2StatsSize, TwentyMegabytesOfJsonAreRead)
{
    const std::string reply = jsonStats(R"("servergenre":")" + std::string(20'000'000, 'g') + "\"," + kJsonCounts);
    EXPECT_EQ(readShoutcast2Stats(reply), shown(3, 32, 5, ""));
}

} // namespace
} // namespace tv
