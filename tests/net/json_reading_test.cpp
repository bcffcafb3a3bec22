#include "net/json_reading.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tv {
namespace {

constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

struct JsonRow {
    const char* name;
    std::string body;
    std::vector<std::string_view> keys;
    std::size_t mostItems;
    std::string read; // the value read, compact; "discarded" for no value
};

void PrintTo(const JsonRow& row, std::ostream* out)
{
    *out << row.name;
}

class ParseJson : public ::testing::TestWithParam<JsonRow> {};

TEST_P(ParseJson, ReadsWhatTheRowSays)
{
    const Json read = parseJson(GetParam().body, GetParam().keys, GetParam().mostItems);
    EXPECT_EQ(read.is_discarded() ? std::string("discarded") : read.dump(), GetParam().read);
}

std::string nested(std::size_t levels)
{
    return std::string(levels, '[') + std::string(levels, ']');
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ParseJson,
    ::testing::Values(
        JsonRow{"EverythingWithoutKeys", R"({"a":[1,{"b":null}],"c":"d"})", {}, kAll, R"({"a":[1,{"b":null}],"c":"d"})"},
        JsonRow{"NamedMembersAtAnyDepth",
                R"({"results":[{"artistName":"A","kind":{"x":[1,{"artistName":"lost"}]}},7],"resultCount":1})",
                {"results", "artistName"}, kAll, R"({"results":[{"artistName":"A"},7]})"},
        JsonRow{"DroppedMemberHoldingArrays", R"({"skip":[[{"keep":1}],[]],"keep":{"skip":[]}})", {"keep"}, kAll,
                R"({"keep":{}})"},
        JsonRow{"LastOfARepeatedKeyHolds", R"({"a":1,"a":{"a":2}})", {"a"}, kAll, R"({"a":{"a":2}})"},
        JsonRow{"FirstItemsOfEachArray", R"({"a":[[1,2,3],[4],[5,6,7]],"b":[8,9,10]})", {}, 2,
                R"({"a":[[1,2],[4]],"b":[8,9]})"},
        JsonRow{"TopLevelArrayAndScalars", R"([true,false,null,-1,18446744073709551615,2.5,"x"])", {"a"}, kAll,
                R"([true,false,null,-1,18446744073709551615,2.5,"x"])"},
        JsonRow{"BlanksAndLineEnds", "\r\n{ \"a\" :\t[ 1 ,\n\n 2 ] }\r\n", {}, kAll, R"({"a":[1,2]})"},
        JsonRow{"Windows1252MadeUtf8", "{\"artistName\":\"Beyonc\xE9\"}", {}, kAll, "{\"artistName\":\"Beyonc\xC3\xA9\"}"},
        JsonRow{"Utf8Kept", "{\"a\":\"Sigur R\xC3\xB3s \\u00e9\"}", {}, kAll, "{\"a\":\"Sigur R\xC3\xB3s \xC3\xA9\"}"},
        JsonRow{"DeepestAllowed", nested(kDeepestJson), {}, kAll, nested(kDeepestJson)},
        JsonRow{"TooDeep", nested(kDeepestJson + 1), {}, kAll, "discarded"},
        JsonRow{"TooDeepInsideADroppedMember", "{\"x\":" + nested(kDeepestJson + 1) + "}", {"a"}, kAll, "discarded"},
        JsonRow{"Empty", "", {}, kAll, "discarded"}, JsonRow{"Truncated", R"({"results":[{})", {}, kAll, "discarded"},
        JsonRow{"TrailingText", R"({"a":1} x)", {}, kAll, "discarded"},
        JsonRow{"InvalidInADroppedMember", R"({"x":[01],"a":1})", {"a"}, kAll, "discarded"},
        JsonRow{"Html", "<html>Service unavailable</html>", {}, kAll, "discarded"}),
    [](const auto& info) { return std::string(info.param.name); });

// Objects in an array once cost time in the square of their number: a reply at
// the web client's cap took more than a minute.
TEST(ParseJsonOfAHugeReply, EmptyObjectsAtTheReplyCapAreRead)
{
    std::string body = R"({"results":[{})";
    std::size_t objects = 1;
    while (body.size() < (2u << 20)) {
        body += ",{}";
        ++objects;
    }
    body += "]}";
    const std::vector<std::string_view> keys{"results"};

    const Json all = parseJson(body, keys);
    ASSERT_TRUE(all.is_object());
    EXPECT_EQ(all["results"].size(), objects);
    EXPECT_EQ(parseJson(body, keys, 50)["results"].size(), 50u);
}

} // namespace
} // namespace tv
