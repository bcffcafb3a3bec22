/*
 * Table tests for three reply helpers. ParseAmazonReply searches a shop reply for text markers,
 * returning the small picture and writing the link, medium and large pictures to its out-values.
 * locationHeader finds a Location header in a raw HTTP reply. followableRedirect turns a Location
 * value into host, port and path, or refuses it. Each row's name becomes the test's suffix and is
 * all its PrintTo shows, so long reply texts stay out of failure output.
 */
#include "album_art/amazon_reply.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace tv {

// Shows host, port and the path as a quoted string, so blanks or control bytes in a mismatched
// path stay visible.
void PrintTo(const RedirectTarget& target, std::ostream* out)
{
    *out << target.host << ':' << target.port << " /" << ::testing::PrintToString(target.path);
}

namespace {

using namespace std::string_literals;

// The values the out-parameters hold on entry, so that a row shows which ones the reply set.
const std::string kEntryLink = "entry link";
const std::string kEntryMedium = "entry medium";
const std::string kEntryLarge = "entry large";

// The link ends in xm2, which the parser needs before it takes a link at all.
const std::string kLink = "http://www.amazon.com/exec/obidos/ASIN/B000002KH6/ronantyh-62?dev-t=4QKWT8NZR2MVBXDHL7CP"
                          "%26camp=2025%26link_code=xm2";
const std::string kSmall = "http://images.amazon.com/images/P/B000002KH6.01.THUMBZZZ.jpg";
const std::string kMedium = "http://images.amazon.com/images/P/B000002KH6.01.MZZZZZZZ.jpg";
const std::string kLarge = "http://images.amazon.com/images/P/B000002KH6.01.LZZZZZZZ.jpg";

// A reply head: status line, one header and the empty line that ends the head.
const std::string kHttpHead = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n";

// Builds a product block with each value between its opening and closing marker, in the order
// link, small, medium, large.
std::string details(const std::string& link, const std::string& small, const std::string& medium,
                    const std::string& large)
{
    return "<ProductInfo>\n<Details url=\"" + link + "\">\n<Asin>B000002KH6</Asin>\n<ImageURLSmall>" + small +
           "</ImageURLSmall>\n<ImageURLMedium>" + medium + "</ImageURLMedium>\n<ImageURLLarge>" + large +
           "</ImageURLLarge>\n</Details>\n</ProductInfo>\n";
}

// One reply and what it must yield: small is the expected return value, the other three the
// expected out-values.
struct ParseRow {
    std::string name;
    std::string reply;
    std::string small;
    std::string link;
    std::string medium;
    std::string large;
};

void PrintTo(const ParseRow& row, std::ostream* out)
{
    *out << row.name;
}

class ParseTable : public ::testing::TestWithParam<ParseRow> {};

TEST_P(ParseTable, TakesTheFieldsWhoseMarkersStandInOrder)
{
    const ParseRow& row = GetParam();
    std::string link = kEntryLink;
    std::string medium = kEntryMedium;
    std::string large = kEntryLarge;
    // The result is the small picture; each reference changes only when its own field is found.
    EXPECT_EQ(ParseAmazonReply(row.reply, link, medium, large), row.small);
    EXPECT_EQ(link, row.link);
    EXPECT_EQ(medium, row.medium);
    EXPECT_EQ(large, row.large);
}

// Marker names match in any letter case. A missing medium marker leaves only medium at its entry
// text. The no-exact-matches text anywhere, in any case, sets nothing even with a full block after
// it. A link needs its xm2 ending, but the small picture is taken without one. An unclosed large
// picture leaves large alone. Empty values are taken as empty. Values are copied byte for byte,
// quotes, blanks, CR LF, NUL and eight-bit bytes included, with no check on what they hold.
INSTANTIATE_TEST_SUITE_P(
    Replies, ParseTable,
    ::testing::Values(
        ParseRow{"FullReply", kHttpHead + details(kLink, kSmall, kMedium, kLarge), kSmall, kLink, kMedium, kLarge},
        ParseRow{"MarkersInOtherCase",
                 kHttpHead + "<details URL=\"http://shop/a?link_code=XM2\">\n<ImageUrlSmall>" + kSmall +
                     "</IMAGEURLSMALL><imageurlmedium>" + kMedium + "</ImageUrlMedium><ImageUrlLarge>" + kLarge +
                     "</imageURLlarge>",
                 kSmall, "http://shop/a?link_code=XM2", kMedium, kLarge},
        ParseRow{"SmallAndLargeButNoMedium",
                 kHttpHead + "<Details url=\"" + kLink + "\"><ImageURLSmall>" + kSmall +
                     "</ImageURLSmall><ImageURLLarge>" + kLarge + "</ImageURLLarge></Details>",
                 kSmall, kLink, kEntryMedium, kLarge},
        ParseRow{"NoExactMatchesSetsNothing",
                 kHttpHead + "<ErrorMsg>There are no exact matches for the search.</ErrorMsg>\n" +
                     details(kLink, kSmall, kMedium, kLarge),
                 "", kEntryLink, kEntryMedium, kEntryLarge},
        ParseRow{"NoExactMatchesInOtherCase", kHttpHead + "THERE ARE NO EXACT MATCHES FOR THE SEARCH",
                 "", kEntryLink, kEntryMedium, kEntryLarge},
        // Each closing marker is searched from the reply's start too, so an early one hides a later good pair.
        ParseRow{"ClosingMarkersBeforeOpeningMarkers",
                 "</ImageURLSmall></ImageURLMedium></ImageURLLarge>xm2\">" + details(kLink, kSmall, kMedium, kLarge),
                 "", kEntryLink, kEntryMedium, kEntryLarge},
        ParseRow{"LinkWithoutXm2Ending", "<Details url=\"http://shop/a\"><ImageURLSmall>s</ImageURLSmall>", "s",
                 kEntryLink, kEntryMedium, kEntryLarge},
        ParseRow{"TruncatedInTheLargePicture",
                 kHttpHead + "<Details url=\"" + kLink + "\"><ImageURLSmall>" + kSmall +
                     "</ImageURLSmall><ImageURLMedium>" + kMedium + "</ImageURLMedium><ImageURLLarge>" +
                     kLarge.substr(0, 20),
                 kSmall, kLink, kMedium, kEntryLarge},
        ParseRow{"EmptyValues", details("xm2", "", "", ""), "", "xm2", "", ""},
        ParseRow{"EmptyReply", "", "", kEntryLink, kEntryMedium, kEntryLarge},
        ParseRow{"UnsafeUrlsTakenAsTheyAre",
                 details("javascript:alert(\"x\") xm2", "javascript:alert(1)", "http://img/a b.jpg",
                         "http://img/\"><script>.jpg"),
                 "javascript:alert(1)", "javascript:alert(\"x\") xm2", "http://img/a b.jpg",
                 "http://img/\"><script>.jpg"},
        ParseRow{"BinaryBytesInValues", details("\x01\xFF\x00xm2"s, "\r\n\xE9"s, "\x80", "\x7F"), "\r\n\xE9",
                 "\x01\xFF\x00xm2"s, "\x80", "\x7F"}),
    [](const auto& info) { return info.param.name; });

// Five MiB of bytes containing no marker text: nothing is found, the result is empty and every
// out-value keeps its entry text.
TEST(ParseAmazonReply, FiveMegabytesOfBinaryBytesWithoutMarkers)
{
    std::string reply(5 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < reply.size(); ++i)
        reply[i] = static_cast<char>(i * 131 + i / 256);
    std::string link = kEntryLink;
    std::string medium = kEntryMedium;
    std::string large = kEntryLarge;

    EXPECT_EQ(ParseAmazonReply(reply, link, medium, large), "");
    EXPECT_EQ(link, kEntryLink);
    EXPECT_EQ(medium, kEntryMedium);
    EXPECT_EQ(large, kEntryLarge);
}

// An expected nullopt means there is no Location header; an empty string means the header is there
// with no value.
struct LocationRow {
    std::string name;
    std::string reply;
    std::optional<std::string> location;
};

void PrintTo(const LocationRow& row, std::ostream* out)
{
    *out << row.name;
}

class LocationTable : public ::testing::TestWithParam<LocationRow> {};

TEST_P(LocationTable, FindsTheHeaderBeforeTheFirstEmptyLine)
{
    // Compares the optional itself, so found-but-empty and absent are told apart.
    EXPECT_EQ(locationHeader(GetParam().reply), GetParam().location);
}

// A redirect status line put in front of most rows' headers.
const std::string kRedirectStatus = "HTTP/1.1 302 MovedTemporarily\r\n";

// The name matches in any letter case, and only as the whole name directly before the colon.
// Blanks and tabs around the value are trimmed. The first of two headers wins. Bare LF line ends
// and a last line with no line end are accepted. A Location after the first empty line is body
// text and is not found.
INSTANTIATE_TEST_SUITE_P(
    Replies, LocationTable,
    ::testing::Values(
        LocationRow{"Present",
                    kRedirectStatus + "Server: Stronghold\r\nLocation: http://xml-eu.amazon.com/onca/xml3?f=xml\r\n"
                                      "Content-Length: 0\r\n\r\n",
                    "http://xml-eu.amazon.com/onca/xml3?f=xml"},
        LocationRow{"NameInOtherCase", kRedirectStatus + "LOCATION: http://a/b\r\n\r\n", "http://a/b"},
        LocationRow{"BlanksAndTabsAroundTheValue", kRedirectStatus + "location:  \t http://a/b \t \r\n\r\n",
                    "http://a/b"},
        LocationRow{"NoBlankAfterTheColon", kRedirectStatus + "Location:http://a/b\r\n\r\n", "http://a/b"},
        LocationRow{"EmptyValue", kRedirectStatus + "Location: \r\n\r\n", ""},
        LocationRow{"FirstOfTwoTaken", kRedirectStatus + "Location: http://a/1\r\nLocation: http://a/2\r\n\r\n",
                    "http://a/1"},
        LocationRow{"LineEndsWithoutCr", "HTTP/1.1 302 MovedTemporarily\nDate: today\nLocation: http://a/b\n\n",
                    "http://a/b"},
        LocationRow{"LastLineWithoutLineEnd", kRedirectStatus + "Location: http://a/b", "http://a/b"},
        LocationRow{"Absent", kRedirectStatus + "Server: Stronghold\r\nContent-Length: 0\r\n\r\n", std::nullopt},
        LocationRow{"OnlyInTheBody",
                    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nLocation: http://elsewhere/\r\n",
                    std::nullopt},
        LocationRow{"OtherNamesEndingOrStartingWithLocation",
                    kRedirectStatus + "Content-Location: http://a/1\r\nLocation-Hint: http://a/2\r\n"
                                      "Location : http://a/3\r\n\r\n",
                    std::nullopt},
        LocationRow{"EmptyReply", "", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// target holds the expected host, port and path, or nullopt for a Location that is refused.
struct RedirectRow {
    std::string name;
    std::string location;
    std::optional<RedirectTarget> target;
};

void PrintTo(const RedirectRow& row, std::ostream* out)
{
    *out << row.name;
}

class RedirectTable : public ::testing::TestWithParam<RedirectRow> {};

TEST_P(RedirectTable, FollowsOnlyPlainHttpTargets)
{
    EXPECT_EQ(followableRedirect(GetParam().location), GetParam().target);
}

// Only http in any letter case is followed. The port is 80 when none is given and must otherwise
// be a number from 1 to 65535. The path comes back without its leading slash. Eight-bit bytes
// pass. A blank, tab, CR, LF, DEL or NUL anywhere, user info, a missing host, a relative address
// or another scheme makes the whole Location refused.
INSTANTIATE_TEST_SUITE_P(
    Locations, RedirectTable,
    ::testing::Values(
        RedirectRow{"Plain", "http://xml-eu.amazon.com/onca/xml3?locale=uk&t=ronantyh-62",
                    RedirectTarget{"xml-eu.amazon.com", 80, "onca/xml3?locale=uk&t=ronantyh-62"}},
        RedirectRow{"SchemeInOtherCase", "HTTP://Xml.Example/A", RedirectTarget{"Xml.Example", 80, "A"}},
        RedirectRow{"WithPort", "http://127.0.0.1:8080/a/b", RedirectTarget{"127.0.0.1", 8080, "a/b"}},
        RedirectRow{"HighestPort", "http://host:65535/p", RedirectTarget{"host", 65535, "p"}},
        RedirectRow{"PathEmpty", "http://host/", RedirectTarget{"host", 80, ""}},
        // An absolute URL with no path means the root (RFC 3986 6.2.3).
        RedirectRow{"NoSlashMeansPathEmpty", "http://host", RedirectTarget{"host", 80, ""}},
        RedirectRow{"NoSlashWithPort", "http://host:81", RedirectTarget{"host", 81, ""}},
        RedirectRow{"EightBitBytesInPath", "http://host/caf\xE9", RedirectTarget{"host", 80, "caf\xE9"}},
        RedirectRow{"Https", "https://host/p", std::nullopt},
        RedirectRow{"NoHost", "http:///path", std::nullopt},
        RedirectRow{"OnlyTheScheme", "http://", std::nullopt},
        RedirectRow{"PortZero", "http://host:0/p", std::nullopt},
        RedirectRow{"Port65536", "http://host:65536/p", std::nullopt},
        RedirectRow{"PortLetters", "http://host:abc/p", std::nullopt},
        RedirectRow{"PortEmpty", "http://host:/p", std::nullopt},
        RedirectRow{"PortNegative", "http://host:-80/p", std::nullopt},
        RedirectRow{"PortHuge", "http://host:99999999999999999999/p", std::nullopt},
        RedirectRow{"CrLfInPath", "http://host/p\r\nX-Injected: 1", std::nullopt},
        RedirectRow{"CrLfInHost", "http://ho\r\nst/p", std::nullopt},
        RedirectRow{"BlankInPath", "http://host/a b", std::nullopt},
        RedirectRow{"TabInPath", "http://host/a\tb", std::nullopt},
        RedirectRow{"DeleteInPath", "http://host/a\x7F", std::nullopt},
        RedirectRow{"NulInPath", "http://host/a\0b"s, std::nullopt},
        RedirectRow{"UserInfoInHost", "http://user@host/p", std::nullopt},
        RedirectRow{"RelativePath", "/onca/xml3", std::nullopt},
        RedirectRow{"OtherScheme", "ftp://host/p", std::nullopt},
        RedirectRow{"Empty", "", std::nullopt}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace tv
