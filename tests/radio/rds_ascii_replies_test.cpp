#include "radio/rds_ascii_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tv::rds {

void PrintTo(const AsciiReply& reply, std::ostream* os)
{
    static const char* const kinds[] = {"Taken", "Refused", "Garbage"};
    *os << kinds[static_cast<int>(reply.kind)] << " " << reply.command << " \"" << reply.text << "\"";
}

namespace {

using Kind = AsciiReply::Kind;

struct ReplyRow {
    const char* name;
    std::vector<std::string> sent;
    std::vector<std::string> pieces; // as the encoder's bytes arrive
    std::vector<AsciiReply> replies;
};

class AsciiReplies : public ::testing::TestWithParam<ReplyRow> {};

TEST_P(AsciiReplies, PairEachAnswerWithTheCommandItAnswers)
{
    AsciiReplyReader reader;
    for (const std::string& name : GetParam().sent)
        reader.sent(name);
    std::vector<AsciiReply> replies;
    for (const std::string& piece : GetParam().pieces)
        for (AsciiReply& reply : reader.read(piece))
            replies.push_back(std::move(reply));
    EXPECT_EQ(replies, GetParam().replies);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AsciiReplies,
    ::testing::Values(
        ReplyRow{"OkLines", {"RT1", "RTP", "RTPRUN"}, {"OK\r\nOK\r\nok\r\n"},
                 {{Kind::Taken, "RT1", "OK"}, {Kind::Taken, "RTP", "OK"}, {Kind::Taken, "RTPRUN", "ok"}}},
        ReplyRow{"SignsWithoutLineEnds", {"RT1", "RTP"}, {"+", "!"},
                 {{Kind::Taken, "RT1", "+"}, {Kind::Refused, "RTP", "!"}}},
        ReplyRow{"SignThenItsLineEnd", {"RT1", "RTP"}, {"+", "\r\n", "?\r", "\n"},
                 {{Kind::Taken, "RT1", "+"}, {Kind::Refused, "RTP", "?"}}},
        ReplyRow{"RefusalsNameTheCommand", {"TEXT", "RTP", "RTPRUN"}, {"NO\n-\nNo\n"},
                 {{Kind::Refused, "TEXT", "NO"}, {Kind::Refused, "RTP", "-"}, {Kind::Refused, "RTPRUN", "No"}}},
        ReplyRow{"SplitAcrossReads", {"RT1"}, {"O", "K", "\r", "\n"}, {{Kind::Taken, "RT1", "OK"}}},
        ReplyRow{"GarbageAnswersNoCommand", {"RT1", "RTP"}, {"\x01\xFFhello\r\nOK\r\n"},
                 {{Kind::Garbage, "", "..hello"}, {Kind::Taken, "RT1", "OK"}}},
        ReplyRow{"EndlessGarbageIsToldWithoutItsEnd", {"RT1"}, {std::string(300, 'x')},
                 {{Kind::Garbage, "", std::string(40, 'x') + "..."}}},
        ReplyRow{"AnswerWithNothingWaiting", {}, {"OK\r\nNO\r\n"}, {{Kind::Taken, "", "OK"}, {Kind::Refused, "", "NO"}}},
        ReplyRow{"SilenceIsNoFailure", {"RT1", "RTP", "RTPRUN"}, {}, {}},
        ReplyRow{"BlankLinesIgnored", {"RT1"}, {"\r\n\r\n  OK  \r\n"}, {{Kind::Taken, "RT1", "OK"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AsciiReplyReader, ForgetsTheOldestOfManyUnansweredCommands)
{
    AsciiReplyReader reader;
    for (int i = 0; i < 40; ++i)
        reader.sent("C" + std::to_string(i));
    const std::vector<AsciiReply> replies = reader.read("NO\r\n");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].command, "C8");
}

TEST(AsciiReplyReader, DescribesRefusalsAndGarbageForTheLog)
{
    EXPECT_EQ(AsciiReplyReader::describe({Kind::Taken, "RT1", "OK"}), "");
    EXPECT_EQ(AsciiReplyReader::describe({Kind::Refused, "RTP", "NO"}), "The RDS encoder refused RTP (\"NO\")");
    EXPECT_EQ(AsciiReplyReader::describe({Kind::Refused, "", "!"}), "The RDS encoder refused a command (\"!\")");
    EXPECT_EQ(AsciiReplyReader::describe({Kind::Garbage, "", "ERR 3"}),
              "The RDS encoder answered something unknown: \"ERR 3\"");
}

} // namespace
} // namespace tv::rds
