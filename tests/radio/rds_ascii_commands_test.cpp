#include "radio/rds_ascii_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tv::rds {

void PrintTo(const AsciiCommand& command, std::ostream* os)
{
    *os << command.name << ": \"";
    for (const char c : command.line)
        *os << (c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c));
    *os << '"';
}

namespace {

RadioText song(const std::string& artist, const std::string& title)
{
    return makeRadioText({artist, title, ""}, true, {}, false);
}

RadioText notASong(const std::string& text)
{
    return makeRadioText({"", "", text}, false, {}, false);
}

struct CommandRow {
    const char* name;
    RadioText text;
    AsciiDialect dialect;
    std::vector<AsciiCommand> commands;
};

class RadioTextCommands : public ::testing::TestWithParam<CommandRow> {};

TEST_P(RadioTextCommands, SendTheTextThenTheTagsAndTheRunningFlag)
{
    EXPECT_EQ(radioTextCommands(GetParam().text, GetParam().dialect), GetParam().commands);
}

const AsciiDialect kPira{};
const AsciiDialect kInovonics{"TEXT=", LineEnd::Lf, true};
const AsciiDialect kWithoutPlus{"RT1=", LineEnd::Cr, false};

INSTANTIATE_TEST_SUITE_P(
    Rows, RadioTextCommands,
    ::testing::Values(
        CommandRow{"Song", song("Abba", "Waterloo"), kPira,
                   {{"RT1", "RT1=Abba - Waterloo\r\n"}, {"RTP", "RTP=4,0,3,1,7,7\r\n"}, {"RTPRUN", "RTPRUN=1\r\n"}}},
        CommandRow{"TextCommandAndLineEndOfTheEncoder", song("Abba", "Waterloo"), kInovonics,
                   {{"TEXT", "TEXT=Abba - Waterloo\n"}, {"RTP", "RTP=4,0,3,1,7,7\n"}, {"RTPRUN", "RTPRUN=1\n"}}},
        CommandRow{"WithoutRtPlus", song("Abba", "Waterloo"), kWithoutPlus, {{"RT1", "RT1=Abba - Waterloo\r"}}},
        CommandRow{"NoSongClearsRunning", notASong("Radio Trackvane"), kPira,
                   {{"RT1", "RT1=Radio Trackvane\r\n"}, {"RTPRUN", "RTPRUN=0\r\n"}}},
        CommandRow{"TextInTheRdsTable", song("Bj\xC3\xB6rk", "J\xC3\xB3ga"), kPira,
                   {{"RT1", "RT1=Bj\x97rk - J\x86ga\r\n"}, {"RTP", "RTP=4,0,4,1,8,3\r\n"}, {"RTPRUN", "RTPRUN=1\r\n"}}},
        CommandRow{"TitleCutAwayGetsTheDummyTag", song(std::string(62, 'a'), "Waterloo"), kPira,
                   {{"RT1", "RT1=" + std::string(62, 'a') + " -\r\n"}, {"RTP", "RTP=4,0,61,0,0,0\r\n"},
                    {"RTPRUN", "RTPRUN=1\r\n"}}},
        // RT+ has 5 bits for the second tag's length: a title over 32 takes the first place.
        CommandRow{"LongTitleGoesFirst", song("Abba", "The Winner Takes It All Live At Wembley"), kPira,
                   {{"RT1", "RT1=Abba - The Winner Takes It All Live At Wembley\r\n"}, {"RTP", "RTP=1,7,38,4,0,3\r\n"},
                    {"RTPRUN", "RTPRUN=1\r\n"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StationNameCommand, SendsAtMostEightCharactersOfTheSet)
{
    EXPECT_EQ(stationNameCommand("Radio 5", RadioCharset::Ebu, LineEnd::CrLf), (AsciiCommand{"PS", "PS=Radio 5\r\n"}));
    EXPECT_EQ(stationNameCommand("K\xC3\xB6ln 1 FM Radio", RadioCharset::Ebu, LineEnd::Lf),
              (AsciiCommand{"PS", "PS=K\x97ln 1\n"}));
    EXPECT_EQ(stationNameCommand("TRACKVANEFM", RadioCharset::Ascii, LineEnd::Cr), (AsciiCommand{"PS", "PS=TRACKVAN\r"}));
}

TEST(LineEndNamed, KnowsTheThreeSettings)
{
    EXPECT_EQ(lineEndNamed("crlf"), LineEnd::CrLf);
    EXPECT_EQ(lineEndNamed("CR"), LineEnd::Cr);
    EXPECT_EQ(lineEndNamed("lf"), LineEnd::Lf);
    EXPECT_EQ(lineEndNamed("\\n"), std::nullopt);
}

} // namespace
} // namespace tv::rds
