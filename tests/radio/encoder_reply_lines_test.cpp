#include "radio/encoder_reply_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tv {
namespace {

struct LinesCase {
    std::string name;
    std::vector<std::string> pieces; // as the link delivered them
    std::vector<std::string> lines;
    friend void PrintTo(const LinesCase& row, std::ostream* out) { *out << row.name; }
};

class EncoderReplyLinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(EncoderReplyLinesTest, CutsRepliesIntoLines)
{
    EncoderReplyLines splitter;
    std::vector<std::string> lines;
    for (const std::string& piece : GetParam().pieces) {
        for (std::string& line : splitter.feed(piece))
            lines.push_back(std::move(line));
    }
    EXPECT_EQ(lines, GetParam().lines);
}

const std::string kEndless(EncoderReplyLines::kMostLineBytes * 2 + 3, 'x');

INSTANTIATE_TEST_SUITE_P(
    Rows, EncoderReplyLinesTest,
    ::testing::Values(
        LinesCase{"CrLf", {"OK\r\n"}, {"OK"}},
        LinesCase{"CrAlone", {"+\r"}, {"+"}},
        LinesCase{"LfAlone", {"NO\n"}, {"NO"}},
        LinesCase{"SplitAnywhere", {"O", "K\r", "\nN", "O\r\n"}, {"OK", "NO"}},
        LinesCase{"SeveralInOneRead", {"OK\r\nOK\r\n!\r\n"}, {"OK", "OK", "!"}},
        LinesCase{"EmptyLinesLeftOut", {"\r\n\r\n\nOK\r\n\r"}, {"OK"}},
        LinesCase{"UnfinishedLineWaits", {"OK\r\nN"}, {"OK"}},
        LinesCase{"EndlessGarbageInBoundedPieces",
                  {kEndless},
                  {std::string(EncoderReplyLines::kMostLineBytes, 'x'),
                   std::string(EncoderReplyLines::kMostLineBytes, 'x')}}),
    [](const ::testing::TestParamInfo<LinesCase>& info) { return info.param.name; });

TEST(EncoderReplyLines, ResetForgetsALineBegunOnAnEarlierLink)
{
    EncoderReplyLines splitter;
    EXPECT_TRUE(splitter.feed("GARB").empty());
    splitter.reset();
    EXPECT_THAT(splitter.feed("OK\r\n"), ::testing::ElementsAre("OK"));
}

} // namespace
} // namespace tv
