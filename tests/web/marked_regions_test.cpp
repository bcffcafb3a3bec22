/*
 * Checks replaceMarkedRegions and countMarkers against a table of pages. countMarkers must count
 * the markers the same way the replacement does. The region between each pair of markers is
 * swapped, while the markers keep the page's own bytes. An odd count reports the number but leaves
 * the rewritten page undefined for the test. A final test shows that a page of about fifty
 * megabytes gets the same treatment.
 */
#include "web/marked_regions.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace tv {
namespace {

using namespace std::string_literals;

const std::string kMarker = "<!-- Trackvane Insert Point -->";

struct RegionRow {
    std::string name;
    std::string page;
    std::string marker;
    std::string region;
    std::size_t markers;
    // Left empty for odd counts so the check below only compares the count.
    std::optional<std::string> rewritten; // none when the count is odd
};

void PrintTo(const RegionRow& row, std::ostream* out)
{
    *out << row.name;
}

class RegionTable : public ::testing::TestWithParam<RegionRow> {};

TEST_P(RegionTable, ReplacesTheRegionOfEveryPair)
{
    const RegionRow& row = GetParam();
    const MarkedPage result = replaceMarkedRegions(row.page, row.marker, row.region);
    EXPECT_EQ(result.markers, row.markers);
    // Both functions must agree on the count for every row, including the odd ones.
    EXPECT_EQ(countMarkers(row.page, row.marker), row.markers);
    if (row.rewritten) {
        EXPECT_EQ(result.page, *row.rewritten);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, RegionTable,
    ::testing::Values(
        RegionRow{"PlayingNowLineReplaced",
                  "<html>\r\n<p>" + kMarker + "Playing Now: Old - Song" + kMarker + "</p>\r\n</html>\r\n", kMarker,
                  "Playing Now: New &amp; Song", 2,
                  "<html>\r\n<p>" + kMarker + "Playing Now: New &amp; Song" + kMarker + "</p>\r\n</html>\r\n"},
        RegionRow{"MarkersOnConsecutiveLines", "a\r\n" + kMarker + "\r\n" + kMarker + "\r\nb", kMarker, "NEW", 2,
                  "a\r\n" + kMarker + "NEW" + kMarker + "\r\nb"},
        RegionRow{"MarkersSideBySide", "x" + kMarker + kMarker + "y", kMarker, "NEW", 2,
                  "x" + kMarker + "NEW" + kMarker + "y"},
        RegionRow{"FourMarkers", "A<m>1<m>B<m>2<m>C", "<m>", "R", 4, "A<m>R<m>B<m>R<m>C"},
        RegionRow{"ThreeMarkers", "A<m>1<m>B<m>C", "<m>", "R", 3, std::nullopt},
        RegionRow{"OneMarker", "A<m>B", "<m>", "R", 1, std::nullopt},
        RegionRow{"NoMarker", "<html></html>", kMarker, "R", 0, "<html></html>"},
        RegionRow{"MarkersInOtherCaseKeepTheirBytes",
                  "<!-- TRACKVANE insert point -->old<!-- trackvane Insert POINT -->", kMarker, "R", 2,
                  "<!-- TRACKVANE insert point -->R<!-- trackvane Insert POINT -->"},
        RegionRow{"NonAsciiMarkerInOtherCase", "a<!-- \xC3\xA9t\xC3\xA9 -->old<!-- \xC3\x89T\xC3\x89 -->b",
                  "<!-- \xC3\x89t\xC3\xA9 -->", "R", 2,
                  "a<!-- \xC3\xA9t\xC3\xA9 -->R<!-- \xC3\x89T\xC3\x89 -->b"},
        RegionRow{"RegularExpressionCharacters",
                  "a<!-- [.*+?] ( ) \\d -->old<!-- x ( ) 5 --><!-- [.*+?] ( ) \\d -->b", "<!-- [.*+?] ( ) \\d -->",
                  "R", 2, "a<!-- [.*+?] ( ) \\d -->R<!-- [.*+?] ( ) \\d -->b"},
        RegionRow{"MarkerRepeatingItself", "aaaaa", "aa", "X", 2, "aaXaaa"},
        RegionRow{"RegionHoldingTheMarker", "<m>old<m>tail", "<m>", "<m>x<m>", 2, "<m><m>x<m><m>tail"},
        RegionRow{"EmptyRegion", "a<m>old<m>b", "<m>", "", 2, "a<m><m>b"},
        RegionRow{"EmptyPage", "", kMarker, "R", 0, ""},
        RegionRow{"EmptyMarker", "a<m>old<m>b", "", "R", 0, "a<m>old<m>b"},
        RegionRow{"EightBitBytesAroundTheMarkers",
                  "Caf\xE9 \x93quoted\x94\n" + kMarker + "old\xC3" + kMarker + "Beyonc\xC3\xA9\xFF\x00x"s,
                  kMarker, "R", 2, "Caf\xE9 \x93quoted\x94\n" + kMarker + "R" + kMarker + "Beyonc\xC3\xA9\xFF\x00x"s}),
    [](const auto& info) { return info.param.name; });

TEST(MarkedRegions, RewritesAFiftyMegabytePage)
{
    const std::size_t half = 25 * 1024 * 1024;
    std::string page(half, 'a');
    page += kMarker + "Playing Now: Old - Song" + kMarker;
    page.append(half, 'b');
    const std::string region = "Playing Now: New - Song!";

    const MarkedPage result = replaceMarkedRegions(page, kMarker, region);

    EXPECT_EQ(result.markers, 2u);
    // The new region has 24 characters and the old one has 23, so the page grows by one.
    EXPECT_EQ(result.page.size(), page.size() + 1);
    // The first marker starts right after the 25 MiB of 'a' bytes, so the slice at half holds
    // exactly marker, region, marker.
    EXPECT_EQ(result.page.substr(half, 2 * kMarker.size() + region.size()), kMarker + region + kMarker);
}

} // namespace
} // namespace tv
