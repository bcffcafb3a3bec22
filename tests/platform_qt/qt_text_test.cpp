#include "platform/qt/qt_text.h"

#include "modal_driver.h"

#include <gtest/gtest.h>

namespace tv::platform::qt {
namespace {

struct Decoding {
    std::string bytes;
    QString shown;
};

class FromBytes : public ::testing::TestWithParam<Decoding> {};

TEST_P(FromBytes, ShowsUtf8WhenValidElseWindows1252)
{
    EXPECT_EQ(fromBytes(GetParam().bytes), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FromBytes,
    ::testing::Values(Decoding{"", QString()}, Decoding{"Artist - Title", QStringLiteral("Artist - Title")},
                      Decoding{"\xC3\x89" "cole", QStringLiteral(u"École")},
                      Decoding{"\xC9" "cole", QStringLiteral(u"École")},
                      Decoding{"\x80 \x93quoted\x94 \x99", QStringLiteral(u"€ “quoted” ™")},
                      // A lone continuation byte makes the whole text Windows-1252.
                      Decoding{"Caf\xC3\xA9 \xE9", QStringLiteral(u"CafÃ© é")},
                      Decoding{"<b>bold</b>", QStringLiteral("<b>bold</b>")}));

TEST(ToBytes, TypedTextGoesBackAsUtf8)
{
    EXPECT_EQ(toBytes(QStringLiteral(u"École € ™")), "\xC3\x89" "cole \xE2\x82\xAC \xE2\x84\xA2");
    EXPECT_EQ(toBytes(fromBytes("plain")), "plain");
}

} // namespace
} // namespace tv::platform::qt
