#include "radio/uecp_frame.h"

#include "uecp_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace tv {
namespace {

TEST(UecpCrc, GivesTheCheckValueOfCrcCcittInverted)
{
    EXPECT_EQ(uecp::crc("123456789"), 0xD64E);
    const test::UecpFrame frame = test::decodeUecpFrame(uecp::frame({}, 1, "123456789"));
    EXPECT_EQ(frame.fault, "");
}

struct FrameRow {
    const char* name;
    uecp::Address address;
    int sequence;
    std::string message;
};

class UecpFrames : public ::testing::TestWithParam<FrameRow> {};

TEST_P(UecpFrames, DecodeToTheAddressSequenceAndMessageSent)
{
    const std::string bytes = uecp::frame(GetParam().address, GetParam().sequence, GetParam().message);
    const test::UecpFrame frame = test::decodeUecpFrame(bytes);
    ASSERT_EQ(frame.fault, "");
    EXPECT_EQ(frame.site, GetParam().address.site);
    EXPECT_EQ(frame.encoder, GetParam().address.encoder);
    EXPECT_EQ(frame.sequence, GetParam().sequence);
    EXPECT_EQ(frame.message, GetParam().message);
    // Only the first and the last byte frame it.
    EXPECT_EQ(bytes.find('\xFE', 1), std::string::npos);
    EXPECT_EQ(bytes.find('\xFF'), bytes.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UecpFrames,
    ::testing::Values(FrameRow{"AllEncoders", {0, 0}, 1, uecp::stationNameMessage("RADIO 5")},
                      FrameRow{"SiteAndEncoder", {513, 37}, 200, uecp::radioTextMessage("Abba - Waterloo", true)},
                      FrameRow{"HighestAddressIsStuffed", {1023, 63}, 255, uecp::stationNameMessage("X")},
                      FrameRow{"FramingBytesInTheMessage", {3, 61}, 254, std::string("\xFD\xFE\xFF\xFD\x00\xFF", 6)},
                      FrameRow{"RdsTableBytesAtTheTop", {0, 0}, 17,
                               uecp::radioTextMessage("\xFD\xFE \x8D\xA9", false)},
                      FrameRow{"LongestMessage", {0, 0}, 9, std::string(255, '\xFE')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UecpFrames, HandMadeFrameByteForByte)
{
    // PS "AB" to all encoders, sequence 1: FE, address 00 00, 01, length 0B,
    // message 02 00 00 "AB      ", CRC, FF.
    const std::string message("\x02\x00\x00" "AB      ", 11);
    std::string expected("\xFE\x00\x00\x01\x0B", 5);
    expected += message;
    const std::uint16_t crc = uecp::crc(std::string("\x00\x00\x01\x0B", 4) + message);
    expected += static_cast<char>(crc >> 8);
    expected += static_cast<char>(crc & 0xFF);
    expected += '\xFF';
    EXPECT_EQ(uecp::stationNameMessage("AB"), message);
    if ((crc >> 8) < 0xFD && (crc & 0xFF) < 0xFD) {
        EXPECT_EQ(uecp::frame({}, 1, message), expected);
    }
    EXPECT_EQ(test::decodeUecpFrame(uecp::frame({}, 1, message)).fault, "");
}

struct DamageRow {
    const char* name;
    std::size_t at;
    char byte;
    std::string fault;
};

class DamagedUecpFrames : public ::testing::TestWithParam<DamageRow> {};

TEST_P(DamagedUecpFrames, AreRefusedByTheDecoder)
{
    std::string bytes = uecp::frame({5, 6}, 7, uecp::radioTextMessage("Abba", false));
    bytes[GetParam().at] = GetParam().byte;
    EXPECT_EQ(test::decodeUecpFrame(bytes).fault, GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(Rows, DamagedUecpFrames,
                         ::testing::Values(DamageRow{"FlippedBit", 9, 'a', "a wrong CRC"},
                                           DamageRow{"StartByteInside", 3, '\xFE', "a framing byte inside the frame"},
                                           DamageRow{"BadStuffing", 3, '\xFD', "a bad stuffing sequence"},
                                           DamageRow{"NoStart", 0, 'x', "not framed by 0xFE ... 0xFF"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RadioTextRow {
    const char* name;
    std::string text;
    bool toggle;
    std::string sent; // as the encoder keeps it
    bool cleared;
};

class UecpRadioTextMessages : public ::testing::TestWithParam<RadioTextRow> {};

TEST_P(UecpRadioTextMessages, ReplaceTheBufferWithTheTextAndItsToggle)
{
    const test::UecpRadioText rt = test::decodeUecpRadioText(uecp::radioTextMessage(GetParam().text, GetParam().toggle));
    ASSERT_EQ(rt.fault, "");
    EXPECT_EQ(rt.dataSet, 0);
    EXPECT_EQ(rt.programmeService, 0);
    EXPECT_EQ(rt.cleared, GetParam().cleared);
    if (GetParam().cleared)
        return;
    EXPECT_EQ(rt.bufferConfiguration, 0);
    EXPECT_EQ(rt.transmissions, 0);
    EXPECT_EQ(rt.toggle, GetParam().toggle);
    EXPECT_EQ(rt.text, GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UecpRadioTextMessages,
    ::testing::Values(RadioTextRow{"ShortTextEndsWithReturn", "Abba - Waterloo", true, "Abba - Waterloo\r", false},
                      RadioTextRow{"ToggleOff", "Abba", false, "Abba\r", false},
                      RadioTextRow{"WholeDisplayHasNoReturn", std::string(64, 'x'), true, std::string(64, 'x'), false},
                      RadioTextRow{"LongerIsCut", std::string(70, 'x'), false, std::string(64, 'x'), false},
                      RadioTextRow{"EmptyClears", "", true, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UecpStationName, IsEightCharactersOfDataSetAndServiceZero)
{
    EXPECT_EQ(uecp::stationNameMessage("RADIO 5"), std::string("\x02\x00\x00" "RADIO 5 ", 11));
    EXPECT_EQ(uecp::stationNameMessage("TRACKVANE FM"), std::string("\x02\x00\x00" "TRACKVAN", 11));
}

TEST(UecpSequence, RunsFromOneTo255AndAround)
{
    EXPECT_EQ(uecp::nextSequence(0), 1);
    EXPECT_EQ(uecp::nextSequence(1), 2);
    EXPECT_EQ(uecp::nextSequence(254), 255);
    EXPECT_EQ(uecp::nextSequence(255), 1);
}

} // namespace
} // namespace tv
