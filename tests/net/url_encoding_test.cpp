#include "net/url_encoding.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

struct EncodeRow {
    std::string text;
    std::string expected;
};

void PrintTo(const EncodeRow& row, std::ostream* out)
{
    *out << '"' << row.text << '"';
}

class UrlEncodeTable : public ::testing::TestWithParam<EncodeRow> {};

TEST_P(UrlEncodeTable, KeepsLettersAndDigitsAndEncodesEveryOtherByte)
{
    EXPECT_EQ(UrlEncode(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UrlEncodeTable,
    ::testing::Values(EncodeRow{"A - B", "A%20%2D%20B"}, EncodeRow{"  Artist - Song  ", "Artist%20%2D%20Song"},
                      EncodeRow{"", ""}, EncodeRow{"   ", ""}, EncodeRow{"AC/DC & Co.", "AC%2FDC%20%26%20Co%2E"},
                      EncodeRow{"100%", "100%25"}, EncodeRow{"a+b=c?", "a%2Bb%3Dc%3F"},
                      EncodeRow{"\tTab\t", "%09Tab%09"}, // only blanks are trimmed
                      EncodeRow{"Caf\xC3\xA9", "Caf%C3%A9"},  // UTF-8 bytes as held
                      EncodeRow{"Caf\xE9", "Caf%E9"},         // Windows-1252 bytes as held
                      EncodeRow{"line\r\nbreak", "line%0D%0Abreak"}, EncodeRow{std::string("a\0b", 3), "a%00b"},
                      EncodeRow{"_~-.", "%5F%7E%2D%2E"}));

TEST(PercentEncode, KeepsBlanksAtTheEnds)
{
    EXPECT_EQ(percentEncode(" pass "), "%20pass%20");
    EXPECT_EQ(percentEncode("Secret42"), "Secret42");
}

TEST(PercentEncode, NoByteValueCanBreakTheRequestLine)
{
    for (int value = 0; value < 256; ++value) {
        const std::string encoded = percentEncode(std::string(1, static_cast<char>(value)));
        const bool alphanumeric = std::isalnum(value) && value < 128;
        EXPECT_EQ(encoded.size(), alphanumeric ? 1u : 3u) << value;
        EXPECT_EQ(encoded.find_first_of(" \r\n"), std::string::npos) << value;
        for (const char c : encoded)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '%') << value;
    }
}

TEST(EncodeQueryValue, KeepsTheUnreservedCharactersAndEncodesTheRest)
{
    EXPECT_EQ(encodeQueryValue("ronantyh-62_a.b~c"), "ronantyh-62_a.b~c");
    EXPECT_EQ(encodeQueryValue("a&b=c d%\xE9"), "a%26b%3Dc%20d%25%E9");
}

TEST(HtmlEscape, WritesAmpersandAndAngleBracketsAsEntities)
{
    EXPECT_EQ(htmlEscape("Simon & Garfunkel <live> \"x\""), "Simon &amp; Garfunkel &lt;live&gt; \"x\"");
    EXPECT_EQ(htmlEscape("plain"), "plain");
    EXPECT_EQ(htmlEscape("<a href=\"x\">&", Quotes::Escaped), "&lt;a href=&quot;x&quot;&gt;&amp;");
}

TEST(WebUrl, OnlyHttpAndHttpsWithNothingARequestLineOrAnAttributeCannotHold)
{
    for (const char* url : {"http://127.0.0.1:8080/hook", "https://hooks.example/np?x=%20", "HTTPS://H/x",
                            "https://img.example/a/100x100bb.jpg", "http://img.example/a.jpg?x=1&y=2"})
        EXPECT_TRUE(isWebUrl(url)) << url;
    for (const char* url : {"ftp://h/x", "file:///etc/passwd", "javascript:alert(1)", "gopher://h", "https://",
                            "https://h/a b", "https://h/x\r\nHost: evil", "https://h/{title}", "https://h/}", "//h/x",
                            "", "http:/h", "data:image/png;base64,AA", "https://img.example/a\".jpg",
                            "https://img.example/a'.jpg", "https://img.example/a`.jpg", "https://img.example/<b>",
                            "https://x\\y", "https://h/\x7F"})
        EXPECT_FALSE(isWebUrl(url)) << url;
}

} // namespace
} // namespace tv
