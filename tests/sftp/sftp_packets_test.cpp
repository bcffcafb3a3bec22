#include "sftp/sftp_packets.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tv::sftp {

bool operator==(const Packet& a, const Packet& b)
{
    return a.type == b.type && a.body == b.body;
}

void PrintTo(const Packet& packet, std::ostream* out)
{
    *out << "type " << int(packet.type) << " body " << ::testing::PrintToString(packet.body);
}

namespace {

using namespace std::string_literals;

TEST(SftpRequests, AreFramedByteForByte)
{
    // draft 3 4: length, type, then the fields; strings carry their length.
    EXPECT_EQ(initRequest(), "\0\0\0\x05\x01\0\0\0\x03"s);
    EXPECT_EQ(openRequest(7, "/a", kOpenWrite | kOpenCreate | kOpenTruncate),
              "\0\0\0\x13\x03"
              "\0\0\0\x07"
              "\0\0\0\x02/a"
              "\0\0\0\x1a"
              "\0\0\0\0"s);
    EXPECT_EQ(writeRequest(0x01020304, "h", 0x0000000100000002, "xyz"),
              "\0\0\0\x19\x06"
              "\x01\x02\x03\x04"
              "\0\0\0\x01h"
              "\0\0\0\x01\0\0\0\x02"
              "\0\0\0\x03xyz"s);
    EXPECT_EQ(posixRenameRequest(2, "t", "p"),
              "\0\0\0\x2b\xc8"
              "\0\0\0\x02"
              "\0\0\0\x18posix-rename@openssh.com"
              "\0\0\0\x01t"
              "\0\0\0\x01p"s);
}

TEST(SftpRequests, CarryTheirIdWhereTheReplyIsMatched)
{
    EXPECT_EQ(requestId(closeRequest(42, "h")), 42u);
    EXPECT_EQ(requestId(renameRequest(0xFFFFFFFF, "a", "b")), 0xFFFFFFFFu);
    EXPECT_EQ(requestId(removeRequest(9, "a")), 9u);
    EXPECT_EQ(requestId(statRequest(10, ".")), 10u);
}

const std::string kStatus = "\0\0\0\x1d\x65\0\0\0\x05\0\0\0\x02\0\0\0\x0cNo such file\0\0\0\0"s;
const std::string kHandle = "\0\0\0\x0a\x66\0\0\0\x01\0\0\0\x01H"s;

struct FramingRow {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<Packet> packets;
    bool broken = false;
};

void PrintTo(const FramingRow& row, std::ostream* out)
{
    *out << row.name;
}

class FramingTable : public ::testing::TestWithParam<FramingRow> {};

TEST_P(FramingTable, CutsWholePacketsOutOfTheStream)
{
    PacketReader reader;
    std::vector<Packet> packets;
    for (const std::string& piece : GetParam().pieces) {
        reader.feed(piece);
        while (std::optional<Packet> packet = reader.next())
            packets.push_back(*packet);
    }
    EXPECT_EQ(packets, GetParam().packets);
    EXPECT_EQ(reader.broken(), GetParam().broken);
}

TEST_P(FramingTable, GivesTheSamePacketsFedOneByteAtATime)
{
    PacketReader reader;
    std::vector<Packet> packets;
    for (const std::string& piece : GetParam().pieces)
        for (const char byte : piece) {
            reader.feed(std::string_view(&byte, 1));
            while (std::optional<Packet> packet = reader.next())
                packets.push_back(*packet);
        }
    EXPECT_EQ(packets, GetParam().packets);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, FramingTable,
    ::testing::Values(
        FramingRow{"OneWhole", {kStatus}, {{101, kStatus.substr(5)}}},
        FramingRow{"SplitInsideTheLength", {kHandle.substr(0, 2), kHandle.substr(2)}, {{102, kHandle.substr(5)}}},
        FramingRow{"TwoInOneRead", {kHandle + kStatus}, {{102, kHandle.substr(5)}, {101, kStatus.substr(5)}}},
        FramingRow{"AnUnfinishedOneWaits", {kStatus + kHandle.substr(0, 7)}, {{101, kStatus.substr(5)}}},
        FramingRow{"AnEmptyPacketBreaksTheStream", {"\0\0\0\0"s + kStatus}, {}, true},
        // A length no reply has: nothing is reserved for it, the stream is spoilt.
        FramingRow{"AHugeLengthBreaksTheStream", {"\x7f\xff\xff\xff\x65"s}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

Packet packetOf(const std::string& bytes)
{
    PacketReader reader;
    reader.feed(bytes);
    return reader.next().value_or(Packet{});
}

TEST(SftpReplies, StatusGivesIdCodeAndMessage)
{
    const std::optional<StatusReply> status = parseStatus(packetOf(kStatus));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->id, 5u);
    EXPECT_EQ(status->code, static_cast<std::uint32_t>(StatusCode::NoSuchFile));
    EXPECT_EQ(status->message, "No such file");
    EXPECT_EQ(replyId(packetOf(kStatus)), 5u);
}

TEST(SftpReplies, AStatusWithoutMessageIsDescribedByItsCode)
{
    const std::optional<StatusReply> status = parseStatus(packetOf("\0\0\0\x09\x65\0\0\0\x01\0\0\0\x03"s));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(describe(*status), "Permission denied");
    EXPECT_EQ(describe(StatusReply{1, 99, ""}), "Status 99");
    EXPECT_EQ(describe(StatusReply{1, 4, "disk full"}), "disk full");
}

TEST(SftpReplies, RepliesOfAnotherTypeOrCutShortAreNoAnswer)
{
    EXPECT_FALSE(parseStatus(packetOf(kHandle)).has_value());
    EXPECT_FALSE(parseHandle(packetOf(kStatus)).has_value());
    EXPECT_FALSE(parseStatus(Packet{101, "\0\0\0\x01\0\0"s}).has_value());
    EXPECT_FALSE(parseHandle(Packet{102, "\0\0\0\x01\0\0\0\x09short"s}).has_value());
    EXPECT_EQ(parseHandle(packetOf(kHandle))->handle, "H");
}

TEST(SftpReplies, VersionListsTheExtensionsOnOffer)
{
    const std::optional<VersionReply> version = parseVersion(Packet{
        2, "\0\0\0\x03"
           "\0\0\0\x18posix-rename@openssh.com\0\0\0\x01"
           "1"
           "\0\0\0\x13statvfs@openssh.com\0\0\0\x01"
           "2"s});
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->version, 3u);
    EXPECT_TRUE(offers(*version, kPosixRename, "1"));
    EXPECT_FALSE(offers(*version, kPosixRename, "2"));
    EXPECT_FALSE(offers(*version, "hardlink@openssh.com", "1"));
    EXPECT_FALSE(parseVersion(Packet{2, "\0\0\0\x03\0\0\0\x05posix"s}).has_value());
}

} // namespace
} // namespace tv::sftp
