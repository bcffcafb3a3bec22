#include "net_window.h"

#include "streams/server_feedback.h"
#include "shoutcast_fixture.h"

#include <gtest/gtest.h>

namespace tv::test {
namespace {

using namespace std::string_literals;

struct PageRow {
    std::string name;
    std::string page;
    std::int32_t listeners, maxListeners, peak;
    bool streamUp, complete;
};

void PrintTo(const PageRow& row, std::ostream* out)
{
    *out << row.name;
}

class StatusPageTable : public ::testing::TestWithParam<PageRow> {};

TEST_P(StatusPageTable, ReadsTheFiguresByTheirPhrases)
{
    const PageRow& row = GetParam();
    const StatusFigures figures = readStatusPage(row.page);
    EXPECT_EQ(figures.Listeners, row.listeners);
    EXPECT_EQ(figures.MaxListeners, row.maxListeners);
    EXPECT_EQ(figures.Peak, row.peak);
    EXPECT_EQ(figures.streamUp, row.streamUp);
    EXPECT_EQ(figures.complete, row.complete);
}

std::string oldServerPage(int listeners, int maximum, int peak)
{
    ShoutcastStatus status;
    status.listeners = listeners;
    status.maxListeners = maximum;
    status.peak = peak;
    status.song = "Artist - Title";
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + shoutcastStatusPage(status);
}

const std::string kPeak5 = "Listener Peak: </font></td><td><b>5</b></td>";

INSTANTIATE_TEST_SUITE_P(
    Pages, StatusPageTable,
    ::testing::Values(
        PageRow{"OldServerPage", oldServerPage(3, 32, 5), 3, 32, 5, true, true},
        PageRow{"OldServerPageLarge", oldServerPage(1234, 5000, 4321), 1234, 5000, 4321, true, true},
        PageRow{"PlainWords", "Stream is up at 128 kbps with 12 of 100 listeners. " + kPeak5, 12, 100, 5, true, true},
        PageRow{"LetterCaseIgnored", "STREAM IS UP WITH 4 OF 8 listeners LISTENER PEAK <B>6</B>", 4, 8, 6, true,
                true},
        PageRow{"CountInBoldTag", "Stream is up with <B>3 of 32 listeners</B> " + kPeak5, 3, 32, 5, true, true},
        PageRow{"PeakDigitsAcrossTags", "Stream is up with 1 of 2. Listener Peak <b>1</b>2", 1, 2, 12, true, true},
        PageRow{"PeakWithoutBold", "Stream is up with 1 of 2. Listener Peak: 7", 1, 2, 0, true, true},
        PageRow{"NoOfAfterWith", "Stream is up with 3 listeners " + kPeak5, 3, 0, 5, true, false},
        // Without "with" the counts are read from the fifth character on.
        PageRow{"NoWith", "Stream is up 3 of 9 " + kPeak5, 0, 9, 5, true, true},
        PageRow{"OnlyPeak", kPeak5, 0, 0, 5, false, false},
        PageRow{"OnlyStream", "Stream is up with 3 of 32", 0, 0, 0, false, false},
        PageRow{"Empty", "", 0, 0, 0, false, false},
        PageRow{"Truncated", oldServerPage(3, 32, 5).substr(0, 400), 0, 0, 0, false, false},
        PageRow{"TenDigitsFit", "Stream is up with 2147483647 of 2000000000 " + kPeak5, 2147483647, 2000000000, 5,
                true, true},
        PageRow{"TenDigitsOverflow",
                "Stream is up with 9999999999 of 9999999999 Listener Peak <b>99999999999</b>", 0, 0, 0, true, false},
        PageRow{"LongNumbersCutAtTen", "Stream is up with 123456789012 of 5 " + kPeak5, 1234567890, 5, 5, true,
                true},
        PageRow{"Binary", "\0\xFF\x80Stream is up with 2 of 3\0Listener Peak<b>\xC3\x28"s + "1", 2, 3, 1, true, true}));

TEST(StatusPage, AGiganticPageIsReadWithoutTrouble)
{
    const std::string page = std::string(8 * 1024 * 1024, 'x') + oldServerPage(7, 70, 9);
    const StatusFigures figures = readStatusPage(page);
    EXPECT_EQ(figures.Listeners, 7);
    EXPECT_EQ(figures.MaxListeners, 70);
    EXPECT_EQ(figures.Peak, 9);
}

TEST(StatusPage, NumbersThatDoNotFitAreReported)
{
    const StatusFigures figures = readStatusPage("Stream is up with 1 of 2 Listener Peak <b>9999999999</b>");
    ASSERT_EQ(figures.failures.size(), 1u);
    EXPECT_EQ(figures.failures[0].description(), "Overflow");
    EXPECT_EQ(figures.Listeners, 1);
}

class ParseServerFeedbackTest : public ::testing::Test, public NetWindow {};

TEST_F(ParseServerFeedbackTest, AnUpStreamWritesTheServersPanel)
{
    EXPECT_TRUE(ParseServerFeedback(window.figures, platform.dialogs, window.icon, window.folder, parts.signals,
                                    oldServerPage(3, 32, 5), 1));
    EXPECT_EQ(window.ui.panel(2).caption(), "Stream 2: 3/32 Peak: 5");
    EXPECT_TRUE(platform.desktop.windowIcons.empty());
    EXPECT_TRUE(platform.desktop.trayTips.empty());

    EXPECT_TRUE(ParseServerFeedback(window.figures, platform.dialogs, window.icon, window.folder, parts.signals,
                                    "Stream is up with 12 of 100 Listener Peak <b>4", 3));
    EXPECT_EQ(window.ui.panel(4).caption(), "Stream 4: 12/100 Peak: 4");
}

TEST_F(ParseServerFeedbackTest, FiguresWithoutTheMaximumShowButDoNotCount)
{
    EXPECT_FALSE(ParseServerFeedback(window.figures, platform.dialogs, window.icon, window.folder, parts.signals,
                                     "Stream is up with 3 listeners Listener Peak <b>2", 0));
    EXPECT_EQ(window.ui.panel(1).caption(), "Stream 1: 3/0 Peak: 2");
}

TEST_F(ParseServerFeedbackTest, APageWithoutThePhrasesShowsTheStreamDown)
{
    for (const std::string page : {"", "HTTP/1.0 401 Unauthorized\r\n\r\nInvalid password", "Listener Peak <b>5"}) {
        EXPECT_FALSE(
            ParseServerFeedback(window.figures, platform.dialogs, window.icon, window.folder, parts.signals, page, 2));
        EXPECT_EQ(window.ui.panel(3).caption(), "!! Stream Down !!");
        EXPECT_EQ(platform.desktop.windowIcon(), (folder.path() / "icons/MISC02.ICO").string());
        EXPECT_EQ(platform.desktop.trayTip(), "Server 3 Is Down!");
    }
}

TEST_F(ParseServerFeedbackTest, AFigureThatDoesNotFitStaysZeroAndIsShownOnlyWithTheDiagnosticSwitch)
{
    const std::string page = "Stream is up with 1 of 2 Listener Peak <b>9999999999</b>";
    EXPECT_TRUE(
        ParseServerFeedback(window.figures, platform.dialogs, window.icon, window.folder, parts.signals, page, 0));
    EXPECT_EQ(window.ui.panel(1).caption(), "Stream 1: 1/2 Peak: 0");
    EXPECT_TRUE(platform.dialogs.messages.empty());

    folder.write("ocxok.txt", "");
    EXPECT_TRUE(
        ParseServerFeedback(window.figures, platform.dialogs, window.icon, window.folder, parts.signals, page, 0));
    ASSERT_EQ(platform.dialogs.messages.size(), 1u);
    EXPECT_EQ(platform.dialogs.messages[0].prompt, "Overflow 6");
    EXPECT_EQ(platform.dialogs.messages[0].title, "Error In ParseServerFeedback");
}

} // namespace
} // namespace tv::test
