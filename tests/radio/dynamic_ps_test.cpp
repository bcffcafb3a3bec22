#include "radio/dynamic_ps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tv {
namespace {

struct FramesRow {
    const char* name;
    std::string text;
    RadioCharset charset;
    std::vector<std::string> frames;
};

class DynamicPsFrames : public ::testing::TestWithParam<FramesRow> {};

TEST_P(DynamicPsFrames, ShowWholeWordsEightCharactersAtATime)
{
    EXPECT_EQ(dynamicPsFrames(GetParam().text, GetParam().charset), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DynamicPsFrames,
    ::testing::Values(
        FramesRow{"WordsTogetherWhereTheyFit", "Abba - Waterloo", RadioCharset::Ebu, {" Abba - ", "Waterloo"}},
        FramesRow{"LongWordSplit", "Supercalifragilistic day", RadioCharset::Ebu, {"Supercal", "ifragili", "stic day"}},
        FramesRow{"BlanksCollapse", "  A    B  ", RadioCharset::Ascii, {"  A B   "}},
        FramesRow{"Utf8CountsCharacters", "\xC5\x81\xC3\xB3" "d\xC5\xBA Krak\xC3\xB3w", RadioCharset::Utf8,
                  {"  \xC5\x81\xC3\xB3" "d\xC5\xBA  ", " Krak\xC3\xB3w "}},
        FramesRow{"EbuBytesAreCharacters", "K\x97ln Stra\x8D" "e", RadioCharset::Ebu, {"  K\x97ln  ", " Stra\x8D" "e "}},
        FramesRow{"Empty", "", RadioCharset::Ebu, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tv
