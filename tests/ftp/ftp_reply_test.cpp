#include "ftp/ftp_reply.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tv {

// Replies may be megabytes long; a failure shows their start and size.
void PrintTo(const FtpReply& reply, std::ostream* out)
{
    *out << reply.code << " (" << reply.text.size() << " bytes) "
         << ::testing::PrintToString(reply.text.substr(0, 80));
}

void PrintTo(const PasvAddress& address, std::ostream* out)
{
    *out << address.host << ':' << address.port;
}

namespace {

using namespace std::string_literals;

std::vector<FtpReply> drain(FtpReplyReader& reader)
{
    std::vector<FtpReply> replies;
    while (std::optional<FtpReply> reply = reader.next())
        replies.push_back(std::move(*reply));
    return replies;
}

struct FramingRow {
    std::string name;
    std::vector<std::string> pieces;
    std::vector<FtpReply> replies;
};

void PrintTo(const FramingRow& row, std::ostream* out)
{
    *out << row.name;
}

class FramingTable : public ::testing::TestWithParam<FramingRow> {};

TEST_P(FramingTable, FramesTheFeedsIntoReplies)
{
    FtpReplyReader reader;
    for (const std::string& piece : GetParam().pieces)
        reader.feed(piece);
    EXPECT_EQ(drain(reader), GetParam().replies);
}

TEST_P(FramingTable, GivesTheSameRepliesFedOneByteAtATime)
{
    FtpReplyReader reader;
    std::vector<FtpReply> replies;
    for (const std::string& piece : GetParam().pieces)
        for (const char byte : piece) {
            reader.feed(std::string_view(&byte, 1));
            for (FtpReply& reply : drain(reader))
                replies.push_back(std::move(reply));
        }
    EXPECT_EQ(replies, GetParam().replies);
}

const std::string kLongText(FtpReplyReader::kMaxLineBytes - 4, 'x');
const std::string kMegabyte(1 << 20, 'y');
const std::string kFeatureLine = "  " + std::string(998, 'f') + "\r\n";

std::string manyFeatureLines()
{
    std::string lines;
    for (int i = 0; i < 100; ++i)
        lines += kFeatureLine;
    return lines;
}

std::string longReplyText()
{
    std::string joined = "211-Features";
    for (int i = 0; i < 100; ++i)
        joined += kFeatureLine.substr(0, kFeatureLine.size() - 2);
    return joined.substr(0, FtpReplyReader::kMaxReplyBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, FramingTable,
    ::testing::Values(
        FramingRow{"SingleLine", {"220 Service ready\r\n"}, {{220, "220 Service ready"}}},
        FramingRow{"GreetingInTwoFeeds", {"220 Serv", "ice ready\r\n"}, {{220, "220 Service ready"}}},
        FramingRow{"MultiLineGreetingInTwoFeeds",
                   {"220-Welcome\r\n220-to the", " station\r\n220 Ready\r\n"},
                   {{220, "220-Welcome220-to the station220 Ready"}}},
        FramingRow{"TwoRepliesInOneFeed",
                   {"150 Opening data connection\r\n226 Transfer complete\r\n"},
                   {{150, "150 Opening data connection"}, {226, "226 Transfer complete"}}},
        FramingRow{"CrAndLfInSeparateFeeds",
                   {"226 Done\r", "\n250 OK", "\r", "\n"},
                   {{226, "226 Done"}, {250, "250 OK"}}},
        FramingRow{"LfOnlyLines", {"331 Password\n230 Logged in\n"}, {{331, "331 Password"}, {230, "230 Logged in"}}},
        FramingRow{"InnerLinesHoldOtherCodesAndTheSameCodeWithDash",
                   {"211-Features:\r\n 200 not the end\r\n226 another code\r\n211-still going\r\n211x not the end\r\n"
                    "211 End\r\n"},
                   {{211, "211-Features: 200 not the end226 another code211-still going211x not the end211 End"}}},
        FramingRow{"MultiLineEndsAtTheBareCode", {"230-Hello\r\n230\r\n"}, {{230, "230-Hello230"}}},
        FramingRow{"MultiLineThenSingleLine",
                   {"230-A\r\n230 B\r\n257 \"/\"\r\n"},
                   {{230, "230-A230 B"}, {257, "257 \"/\""}}},
        FramingRow{"GarbageLines", {"hello\r\n12 x\r\n1a3 x\r\n-220 x\r\n"},
                   {{0, "hello"}, {0, "12 x"}, {0, "1a3 x"}, {0, "-220 x"}}},
        FramingRow{"ZerosAreACode", {"000-a\r\n0 b\r\n000 c\r\n"}, {{0, "000-a0 b000 c"}}},
        FramingRow{"CodeWithoutBlank", {"220x\r\n550\r\n"}, {{220, "220x"}, {550, "550"}}},
        FramingRow{"EmptyLine", {"\r\n"}, {{0, ""}}},
        FramingRow{"OnlyTheCrBeforeLfEndsTheLine", {"200 a\rb\r\r\n"}, {{200, "200 a\rb\r"}}},
        FramingRow{"BinaryBytesKept", {"200 a\0b\xFF\x80\r\n"s}, {{200, "200 a\0b\xFF\x80"s}}},
        FramingRow{"LineOfTheLongestLengthKeptWhole", {"550 " + kLongText + "\r\n"}, {{550, "550 " + kLongText}}},
        // The cut falls right after a CR: that CR is text, the line end was dropped with the rest.
        FramingRow{"CrAtTheCutIsText", {"550 " + kLongText.substr(1) + "\rtail\r\n"},
                   {{550, "550 " + kLongText.substr(1) + "\r"}}},
        FramingRow{"MegabyteLineCutAndTheNextLineIntact",
                   {"550 " + kMegabyte, "\r\n200 next\r\n"},
                   {{550, ("550 " + kMegabyte).substr(0, FtpReplyReader::kMaxLineBytes)}, {200, "200 next"}}},
        FramingRow{"LongMultiLineReplyCutButEndedAtItsEndLine",
                   {"211-Features\r\n" + manyFeatureLines() + "211 End\r\n226 after\r\n"},
                   {{211, longReplyText()}, {226, "226 after"}}},
        FramingRow{"StopsMidLine", {"220 Ready\r\n331 Pass"}, {{220, "220 Ready"}}},
        FramingRow{"MultiLineWithoutItsEndLine", {"220-Hi\r\n220-more\r\n"}, {}},
        FramingRow{"Nothing", {}, {}}),
    [](const auto& info) { return info.param.name; });

TEST(FtpReplyReader, ClearDropsPartialAndWaitingReplies)
{
    FtpReplyReader reader;
    reader.feed("150 Opening\r\n220-Hi\r\n220-more\r\n220 Re");
    reader.clear();
    EXPECT_EQ(reader.next(), std::nullopt);
    reader.feed("ady\r\n200 OK\r\n");
    EXPECT_EQ(drain(reader), (std::vector<FtpReply>{{0, "ady"}, {200, "200 OK"}}));
}

TEST(FtpReplyReader, StrayLinesThatWaitTogetherCanBeTakenAsOneReply)
{
    FtpReplyReader reader;
    reader.feed("junk 0\r\njunk 1\n\r\n220 Ready\r\n000 zero\r\nmore\r\n211-a\r\n211 b\r\n");
    std::vector<FtpReply> replies;
    while (std::optional<FtpReply> reply = reader.nextJoiningStrayLines())
        replies.push_back(std::move(*reply));
    EXPECT_EQ(replies, (std::vector<FtpReply>{{0, "junk 0\r\njunk 1\r\n"},
                                              {220, "220 Ready"},
                                              {0, "000 zero"},
                                              {0, "more"},
                                              {211, "211-a211 b"}}));
}

TEST(FtpReplyReader, RefusalsAreClassesFourAndFive)
{
    for (const int code : {0, 110, 150, 220, 227, 257, 331, 350, 399, 600})
        EXPECT_FALSE(isRefusal(code)) << code;
    for (const int code : {400, 421, 425, 450, 530, 550, 553, 599})
        EXPECT_TRUE(isRefusal(code)) << code;
}

struct PasvRow {
    std::string name;
    std::string reply;
    std::optional<std::string> list;
    std::optional<PasvAddress> address;
};

void PrintTo(const PasvRow& row, std::ostream* out)
{
    *out << row.name;
}

class PasvTable : public ::testing::TestWithParam<PasvRow> {};

TEST_P(PasvTable, FindsTheListAndParsesTheAddress)
{
    const PasvRow& row = GetParam();
    const std::optional<std::string_view> list = pasvAddressList(row.reply);
    ASSERT_EQ(list.has_value(), row.list.has_value());
    if (!list)
        return;
    EXPECT_EQ(*list, *row.list);
    EXPECT_EQ(parsePasvAddress(*list), row.address);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, PasvTable,
    ::testing::Values(
        PasvRow{"Loopback", "227 Entering Passive Mode (127,0,0,1,4,1).", "127,0,0,1,4,1",
                PasvAddress{"127.0.0.1", 1025}},
        PasvRow{"PrivateAddress", "227 Entering Passive Mode (10,0,0,5,4,1).", "10,0,0,5,4,1",
                PasvAddress{"10.0.0.5", 1025}},
        PasvRow{"BlanksAroundNumbers", "227 ( 192, 168 ,1,20 , 19,137 )", " 192, 168 ,1,20 , 19,137 ",
                PasvAddress{"192.168.1.20", 5001}},
        PasvRow{"SevenParts", "227 (127,0,0,1,4,1,9)", "127,0,0,1,4,1,9", PasvAddress{"127.0.0.1", 1025}},
        PasvRow{"PartsAfterTheSixthIgnored", "227 (127,0,0,1,4,1,x,)", "127,0,0,1,4,1,x,",
                PasvAddress{"127.0.0.1", 1025}},
        PasvRow{"LeadingZeros", "227 (010,0,0,1,004,001)", "010,0,0,1,004,001", PasvAddress{"10.0.0.1", 1025}},
        PasvRow{"HighestPort", "227 (1,2,3,4,255,255)", "1,2,3,4,255,255", PasvAddress{"1.2.3.4", 65535}},
        PasvRow{"NoParentheses", "227 Entering Passive Mode 127,0,0,1,4,1", std::nullopt, std::nullopt},
        PasvRow{"NoClosingParenthesis", "227 (127,0,0,1,4,1", std::nullopt, std::nullopt},
        PasvRow{"CloseBeforeOpen", "227 )127,0,0,1,4,1(", std::nullopt, std::nullopt},
        PasvRow{"CloseBeforeAndAfterOpen", "227 ) (127,0,0,1,4,1)", "127,0,0,1,4,1", PasvAddress{"127.0.0.1", 1025}},
        PasvRow{"ThreeParts", "227 (1,2,3)", "1,2,3", std::nullopt},
        PasvRow{"FiveAndAnEmptyPart", "227 (127,0,0,1,4,)", "127,0,0,1,4,", std::nullopt},
        PasvRow{"EmptyList", "227 ()", "", std::nullopt},
        PasvRow{"Letters", "227 (a,b,c,d,e,f)", "a,b,c,d,e,f", std::nullopt},
        PasvRow{"AboveByte", "227 (256,0,0,1,1,1)", "256,0,0,1,1,1", std::nullopt},
        PasvRow{"NegativeNumber", "227 (127,0,0,1,-1,5)", "127,0,0,1,-1,5", std::nullopt},
        PasvRow{"PlusSign", "227 (127,0,0,1,+4,1)", "127,0,0,1,+4,1", std::nullopt},
        PasvRow{"BlankInsideNumber", "227 (12 7,0,0,1,4,1)", "12 7,0,0,1,4,1", std::nullopt},
        PasvRow{"PortZero", "227 (127,0,0,1,0,0)", "127,0,0,1,0,0", std::nullopt},
        PasvRow{"EmptyPart", "227 (127,,0,1,4,1)", "127,,0,1,4,1", std::nullopt},
        PasvRow{"HugeNumber", "227 (99999999999999999999,0,0,1,4,1)", "99999999999999999999,0,0,1,4,1",
                std::nullopt},
        PasvRow{"HugePort", "227 (127,0,0,1,4,99999999999999999999)", "127,0,0,1,4,99999999999999999999",
                std::nullopt}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace tv
