#include "net/http_message.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tv {
namespace {

const std::string kCommon = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
                            "application/x-shockwave-flash, */*\r\n"
                            "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.40607)\r\n";

struct RequestRow {
    bool namesHost;
    std::string host;
    int port;
    std::string path;
    std::string expected;
};

void PrintTo(const RequestRow& row, std::ostream* out)
{
    *out << row.host << ":" << row.port << " /" << row.path;
}

class RequestTextTable : public ::testing::TestWithParam<RequestRow> {};

TEST_P(RequestTextTable, BuildsTheExactRequestBytes)
{
    HttpRequest request;
    request.Caller.namesHost = GetParam().namesHost;
    request.RemoteHost = GetParam().host;
    request.RemotePort = GetParam().port;
    request.Path = GetParam().path;
    EXPECT_EQ(requestText(request), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Callers, RequestTextTable,
    ::testing::Values(
        RequestRow{false, "127.0.0.1", 8000, "admin.cgi?pass=P&mode=updinfo&song=A%20%2D%20B",
                   "GET /admin.cgi?pass=P&mode=updinfo&song=A%20%2D%20B HTTP/1.1\r\n" + kCommon + "\r\n"},
        RequestRow{false, "127.0.0.1", 8000, "", "GET / HTTP/1.1\r\n" + kCommon + "\r\n"},
        // The caller decides the headers, whatever the host is called.
        RequestRow{false, "www.live365.com", 80, "p", "GET /p HTTP/1.1\r\n" + kCommon + "\r\n"},
        RequestRow{true, "www.live365.com", 80, "cgi-bin/add_song.cgi?x=1",
                   "GET /cgi-bin/add_song.cgi?x=1 HTTP/1.1\r\n" + kCommon +
                       "Host: www.live365.com\r\nConnection: Keep -Alive\r\n\r\n"},
        RequestRow{true, "127.0.0.1", 4365, "p",
                   "GET /p HTTP/1.1\r\n" + kCommon + "Host: 127.0.0.1:4365\r\nConnection: Keep -Alive\r\n\r\n"},
        RequestRow{true, "xml.Amazon.example", 80, "onca/xml3",
                   "GET /onca/xml3 HTTP/1.1\r\n" + kCommon +
                       "Host: xml.Amazon.example\r\nConnection: Keep -Alive\r\n\r\n"},
        // Text that slipped through unencoded still cannot end the request line or add a header.
        RequestRow{false, "h", 80, "a b\r\nX-Evil: 1\x7F",
                   "GET /a%20b%0D%0AX-Evil:%201%7F HTTP/1.1\r\n" + kCommon + "\r\n"},
        RequestRow{true, "h\r\nX-Evil: 1", 80, "p",
                   "GET /p HTTP/1.1\r\n" + kCommon + "Host: h%0D%0AX-Evil:%201\r\nConnection: Keep -Alive\r\n\r\n"}));

struct CompletenessRow {
    std::string name;
    std::string bytes;
    bool complete;
};

void PrintTo(const CompletenessRow& row, std::ostream* out)
{
    *out << row.name;
}

class CompleteResponseTable : public ::testing::TestWithParam<CompletenessRow> {};

TEST_P(CompleteResponseTable, KnowsAWholeResponseByLengthOrLastChunk)
{
    EXPECT_EQ(isCompleteResponse(GetParam().bytes), GetParam().complete);
}

INSTANTIATE_TEST_SUITE_P(
    Responses, CompleteResponseTable,
    ::testing::Values(
        CompletenessRow{"LengthReached", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true},
        CompletenessRow{"LengthShort", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhell", false},
        CompletenessRow{"LengthZero", "HTTP/1.1 200 OK\r\ncontent-length:0\r\n\r\n", true},
        CompletenessRow{"HeadUnfinished", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n", false},
        CompletenessRow{"BareLineFeeds", "HTTP/1.0 200 OK\nContent-Length: 2\n\nok", true},
        CompletenessRow{"NoLength", "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html>", false},
        CompletenessRow{"BadLength", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nhello", false},
        CompletenessRow{"ConflictingLengths",
                        "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 5\r\n\r\nhello", false},
        CompletenessRow{"HugeLength", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nx", false},
        CompletenessRow{"NotHttp", "Content-Length: 0\r\n\r\n", false}, CompletenessRow{"Empty", "", false},
        CompletenessRow{"Chunked",
                        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", true},
        CompletenessRow{"ChunkedWithExtensionAndTrailer",
                        "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\n\r\nA;x=1\r\n0123456789\r\n"
                        "0\r\nX-Trailer: 1\r\n\r\n",
                        true},
        CompletenessRow{"ChunkedLastChunkWithoutEnd",
                        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n", false},
        CompletenessRow{"ChunkedDataShort", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", false},
        // A chunk whose data holds "0" lines is not the end.
        CompletenessRow{"ChunkDataLooksLikeEnd",
                        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7\r\n0\r\n\r\n\r\n\r\n", false},
        CompletenessRow{"ChunkedBeatsLength",
                        "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello", false},
        CompletenessRow{"ChunkedBadSize", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false}));

TEST(BasicAuthorization, IsTheUserAndPasswordInBase64AfterTheScheme)
{
    EXPECT_EQ(basicAuthorization("Aladdin", "open sesame"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(basicAuthorization("source", "hackme"), "Basic c291cmNlOmhhY2ttZQ==");
    EXPECT_EQ(basicAuthorization("ab", "c"), "Basic YWI6Yw==");
    EXPECT_EQ(basicAuthorization("", ""), "Basic Og==");
    // Every byte of a password goes out, and none can end the header line.
    EXPECT_EQ(basicAuthorization("s", "\r\n\xFF"), "Basic czoNCv8=");

    HttpRequest request;
    request.RemoteHost = "127.0.0.1";
    request.Path = "admin/metadata";
    request.Authorization = basicAuthorization("source", "hackme");
    EXPECT_EQ(requestText(request), "GET /admin/metadata HTTP/1.1\r\n" + kCommon +
                                        "Authorization: Basic c291cmNlOmhhY2ttZQ==\r\n\r\n");
}

TEST(LastChunkLine, IsALineThatIsExactlyZero)
{
    EXPECT_TRUE(holdsLastChunkLine("abc\r\n0\r\n\r\n"));
    EXPECT_TRUE(holdsLastChunkLine("0"));
    EXPECT_TRUE(holdsLastChunkLine("</x>\r\n0"));
    EXPECT_FALSE(holdsLastChunkLine("abc\r\n00\r\n"));
    EXPECT_FALSE(holdsLastChunkLine("abc\r\n 0\r\n"));
    EXPECT_FALSE(holdsLastChunkLine("abc\n0\n"));
    EXPECT_FALSE(holdsLastChunkLine(""));
}

struct StatusRow {
    const char* name;
    std::string reply;
    int status;
};

void PrintTo(const StatusRow& row, std::ostream* out)
{
    *out << row.name;
}

class HttpStatus : public ::testing::TestWithParam<StatusRow> {};

TEST_P(HttpStatus, IsReadFromTheStatusLine)
{
    EXPECT_EQ(httpStatus(GetParam().reply), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, HttpStatus,
    ::testing::Values(StatusRow{"Ok", "HTTP/1.0 200 OK\r\nServer: Icecast 2.4.4\r\n\r\n", 200},
                      StatusRow{"Http11", "HTTP/1.1 401 Authentication Required\r\n", 401},
                      StatusRow{"NoReasonAtTheEnd", "HTTP/1.0 400", 400},
                      StatusRow{"NoReasonBeforeTheLineEnd", "HTTP/1.1 404\r\n\r\n", 404},
                      StatusRow{"BareLineFeed", "HTTP/1.0 500\n\n", 500},
                      StatusRow{"Empty", "", 0},
                      StatusRow{"Body", "{\"icestats\":{}}", 0},
                      StatusRow{"OldStyleSource", "ICY 200 OK\r\n", 0},
                      StatusRow{"Http2", "HTTP/2 200\r\n", 0},
                      StatusRow{"LowerCase", "http/1.0 200 OK\r\n", 0},
                      StatusRow{"LeadingBlank", " HTTP/1.0 200 OK\r\n", 0},
                      StatusRow{"TwoDigits", "HTTP/1.0 20 OK\r\n", 0},
                      StatusRow{"FourDigits", "HTTP/1.0 2000 OK\r\n", 0},
                      StatusRow{"Letters", "HTTP/1.0 2x0 OK\r\n", 0},
                      StatusRow{"Cut", "HTTP/1.0 20", 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct BodyRow {
    const char* name;
    std::string reply;
    std::string body;
};

void PrintTo(const BodyRow& row, std::ostream* out)
{
    *out << row.name;
}

class HttpBody : public ::testing::TestWithParam<BodyRow> {};

TEST_P(HttpBody, FollowsTheHead)
{
    EXPECT_EQ(httpBody(GetParam().reply), GetParam().body);
}

const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Replies, HttpBody,
    ::testing::Values(
        BodyRow{"CrLf", "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbody", "body"},
        BodyRow{"BareLineFeeds", "HTTP/1.0 200 OK\nServer: x\n\nbody", "body"},
        BodyRow{"OnlyTheFirstEmptyLineCounts", "HTTP/1.0 200 OK\r\n\r\na\r\n\r\nb", "a\r\n\r\nb"},
        BodyRow{"EmptyBody", "HTTP/1.0 200 OK\r\n\r\n", ""},
        BodyRow{"NoHead", "{\"a\":1}\n\n{}", "{\"a\":1}\n\n{}"},
        BodyRow{"Empty", "", ""},
        BodyRow{"UnfinishedHead", "HTTP/1.0 200 OK\r\nServer: Icecast", ""},
        BodyRow{"OnlyTheStatusLine", "HTTP/1.0 200 OK", ""},
        BodyRow{"Chunked", kChunkedHead + "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", "abcde"},
        BodyRow{"ChunkedWithExtensionAndTrailer",
                kChunkedHead + "3;x=1\r\nabc\r\nA \r\n0123456789\r\n0\r\nT: 1\r\n\r\n", "abc0123456789"},
        BodyRow{"ChunkedInCapitals",
                "HTTP/1.1 200 OK\r\ntransfer-encoding:  CHUNKED \r\n\r\n1\r\na\r\n0\r\n\r\n", "a"},
        BodyRow{"ChunkedAfterAnotherCoding",
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n1\r\na\r\n0\r\n\r\n", "a"},
        BodyRow{"ChunkedNotLast", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n1\r\na\r\n0\r\n\r\n",
                "1\r\na\r\n0\r\n\r\n"},
        BodyRow{"ChunkedCutInAChunk", kChunkedHead + "3\r\nabc\r\n8\r\ndef", "abcdef"},
        BodyRow{"ChunkedWithoutTheLastChunk", kChunkedHead + "3\r\nabc\r\n", "abc"},
        BodyRow{"ChunkedBadSize", kChunkedHead + "3\r\nabc\r\nzz\r\nmore\r\n0\r\n\r\n", "abc"},
        BodyRow{"ChunkedSizeTooLong", kChunkedHead + "1000000000000000\r\nabc", ""},
        BodyRow{"ChunkedDataLongerThanItsSize", kChunkedHead + "2\r\nabc\r\n0\r\n\r\n", "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tv
