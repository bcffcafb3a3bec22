/*
 * Drives the page rewriter through the WebWindow harness. Each test writes pages into the harness
 * folder, then either calls pages.UpdateLocalHtml or clicks a web tab button, and checks the file,
 * the message box prompts, the log and the scripted server. A call with an empty path and no
 * history rewrites local.htm with the Playing Now line. A path together with a history list
 * rewrites that file with the recent items instead. The table rows cover marker counts and
 * escaping; the single tests cover missing files, reentry, quitting, failed writes and the Test
 * and View buttons.
 */
#include "web_window.h"

#include "child_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace tv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::string_literals;

// The tests that never set the marker tag still expect prompts naming this text, so the window's
// default tag must match it.
constexpr const char* kMarker = "<!-- Trackvane Insert Point -->";

// Wraps a region in two markers, so marked("x") is the marker, then x, then the marker again,
// matching one pair the rewriter replaces.
std::string marked(const std::string& region)
{
    return std::string(kMarker) + region + kMarker;
}

class LocalPagesTest : public ::testing::Test, public WebWindow {
protected:
    // Keeps only the prompt text of each message box, in the order shown, so tests can compare the
    // whole sequence with ElementsAre.
    std::vector<std::string> prompts() const
    {
        std::vector<std::string> out;
        for (const platform::Message& message : platform.dialogs.messages)
            out.push_back(message.prompt);
        return out;
    }
};

// ---- The regions ----

struct PageRow {
    const char* name;
    std::string page;
    std::string marker;
    // An engaged list selects recent-items mode with local.htm passed as the named file; an empty
    // list still counts as given.
    std::optional<std::vector<std::string>> history; // none: the "Playing Now" line
    std::string expected; // the page afterwards
    // The value UpdateLocalHtml must return for this row.
    bool result;
    std::vector<std::string> prompts; // how the message boxes begin
};

// Makes gtest name a failing row by its name, not by dumping every page byte.
void PrintTo(const PageRow& row, std::ostream* out)
{
    *out << row.name;
}

class PageRewriteTest : public LocalPagesTest, public ::testing::WithParamInterface<PageRow> {};

TEST_P(PageRewriteTest, RewritesEveryRegionAndNothingElse)
{
    const PageRow& row = GetParam();
    // Sets the played item so the rewritten line becomes kPlaying.
    play("Nora Vale", "Harbour Lights");
    window.ui.txtMarkerTag.setText(row.marker);
    folder.write("local.htm", row.page);

    // Turns the optional into the pointer argument, and a null pointer pairs with an empty path
    // because a path with no history is refused (see ANamedFileNeedsItsRecentItems).
    const std::vector<std::string>* history = row.history ? &*row.history : nullptr;
    EXPECT_EQ(pages.UpdateLocalHtml(history ? folder / "local.htm" : std::filesystem::path(), history), row.result);

    EXPECT_EQ(folder.read("local.htm"), row.expected);
    const std::vector<std::string> shown = prompts();
    ASSERT_EQ(shown.size(), row.prompts.size());
    // rfind with start position 0 only finds a match at the very beginning, so this checks that
    // each prompt starts with the expected text.
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].rfind(row.prompts[i], 0), 0u) << shown[i];
}

// Must equal the line built from the item played above.
const std::string kPlaying = "Playing Now: Nora Vale - Harbour Lights";

INSTANTIATE_TEST_SUITE_P(
    Pages, PageRewriteTest,
    ::testing::Values(
        PageRow{"PlayingNowReplacesTheOldLine", "<p>" + marked("Playing Now: Old - Song") + "</p>\r\n", kMarker,
                std::nullopt, "<p>" + marked(kPlaying) + "</p>\r\n", true, {}},
        PageRow{"MarkersOnConsecutiveLines", "a\r\n" + std::string(kMarker) + "\r\n" + kMarker + "\r\nb", kMarker,
                std::nullopt, "a\r\n" + marked(kPlaying) + "\r\nb", true, {}},
        PageRow{"MarkersSideBySide", "x" + marked("") + "y", kMarker, std::nullopt, "x" + marked(kPlaying) + "y", true,
                {}},
        PageRow{"FourMarkers", marked("1") + " between " + marked("2"), kMarker, std::nullopt,
                marked(kPlaying) + " between " + marked(kPlaying), true, {}},
        PageRow{"ThreeMarkers", marked("1") + kMarker, kMarker, std::nullopt, marked("1") + kMarker, false,
                {"Please make sure the marker tag appears an EVEN number of times!"}},
        PageRow{"MarkerInAnotherCase", "<!-- TRACKVANE insert point -->old<!-- trackvane INSERT POINT -->", kMarker,
                std::nullopt, "<!-- TRACKVANE insert point -->" + kPlaying + "<!-- trackvane INSERT POINT -->", true, {}},
        PageRow{"MarkerWithPatternCharacters", "[.*]?(x)old[.*]?(x)", "[.*]?(x)", std::nullopt,
                "[.*]?(x)" + kPlaying + "[.*]?(x)", true, {}},
        PageRow{"NoMarker", "<p>no marker</p>", kMarker, std::nullopt, "<p>no marker</p>", false,
                {std::string(kMarker) + " not found in "}},
        PageRow{"EmptyPage", "", kMarker, std::nullopt, "", false, {std::string(kMarker) + " not found in "}},
        PageRow{"EmptyMarkerWritesThePageBackUnchanged", "<p>page</p>", "", std::nullopt, "<p>page</p>", true, {}},
        PageRow{"BytesOfBothEncodingsOutsideStay", "Caf\xE9 " + marked("x") + " \xC3\xA9t\xC3\xA9\0"s, kMarker,
                std::nullopt, "Caf\xE9 " + marked(kPlaying) + " \xC3\xA9t\xC3\xA9\0"s, true, {}},
        PageRow{"RecentItemsEachAfterABreakPair", marked("old"), kMarker, std::vector<std::string>{"A - B", "C - D"},
                marked("<BR><BR>A - B<BR><BR>C - D"), true, {}},
        PageRow{"NoRecentItems", marked("old"), kMarker, std::vector<std::string>{}, marked("No Info To Display"),
                true, {}},
        PageRow{"PlayedTextCannotAddMarkup", marked("old"), kMarker,
                std::vector<std::string>{"<script>alert(\"x\")</script> & Co"},
                marked("<BR><BR>&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; Co"), true, {}}),
    [](const ::testing::TestParamInfo<PageRow>& info) { return std::string(info.param.name); });

// With an empty path the page defaults to local.htm in the harness folder, and the prompt carries
// that full path.
TEST_F(LocalPagesTest, TheNotFoundMessageNamesTheMarkerAndThePage)
{
    folder.write("local.htm", "<p>no marker</p>");
    EXPECT_FALSE(pages.UpdateLocalHtml({}, nullptr));
    EXPECT_THAT(prompts(), ElementsAre(std::string(kMarker) + " not found in " + (folder / "local.htm").string()));
}

TEST_F(LocalPagesTest, TheRecentItemsAreLogged)
{
    folder.write("SongHistory.htm", marked(""));
    const std::vector<std::string> recent{"A - B", "C - D"};
    EXPECT_TRUE(pages.UpdateLocalHtml(folder / "SongHistory.htm", &recent));
    // The header line comes first, then one log line per item in list order.
    EXPECT_THAT(logged.lines(), ElementsAre("Recently Played: ", "A - B", "C - D"));
}

TEST_F(LocalPagesTest, WithoutAPlayedItemTheLineSaysNothingMore)
{
    folder.write("local.htm", marked("old"));
    EXPECT_TRUE(pages.UpdateLocalHtml({}, nullptr));
    // With nothing played, the label stays and nothing follows it.
    EXPECT_EQ(folder.read("local.htm"), marked("Playing Now: "));
}

TEST_F(LocalPagesTest, AMissingPageIsLoggedAndWorksOnceItIsThere)
{
    // A missing page is only logged, with no message box, and returns false.
    EXPECT_FALSE(pages.UpdateLocalHtml({}, nullptr));
    EXPECT_THAT(logged.lines(), ElementsAre((folder / "local.htm").string() + " not found..."));
    EXPECT_THAT(prompts(), IsEmpty());

    folder.write("local.htm", marked(""));
    // Once the page exists, the same call succeeds.
    EXPECT_TRUE(pages.UpdateLocalHtml({}, nullptr));
}

TEST_F(LocalPagesTest, ANamedFileNeedsItsRecentItems)
{
    folder.write("SongHistory.htm", marked(""));
    // A named file without its history list is refused with a prompt, and the file keeps its
    // bytes.
    EXPECT_FALSE(pages.UpdateLocalHtml(folder / "SongHistory.htm", nullptr));
    EXPECT_THAT(prompts(), ElementsAre("Unexpected params for UpdateLocalHtml!"));
    EXPECT_EQ(folder.read("SongHistory.htm"), marked(""));
}

TEST_F(LocalPagesTest, TheOddCountMessageIsNotShownWhileQuitting)
{
    folder.write("local.htm", kMarker);
    window.waits.Quitting = true;
    // Quitting silences the odd count prompt, but the call still returns false.
    EXPECT_FALSE(pages.UpdateLocalHtml({}, nullptr));
    EXPECT_THAT(prompts(), IsEmpty());
}

TEST_F(LocalPagesTest, AFailedWriteLeavesTheOldPageWhole)
{
    const std::string old = marked(std::string(20'000, 'o'));
    folder.write("local.htm", old);
    // The disk takes 4 KiB more and no more.
    EXPECT_TRUE(holdsInChild(
        [] {
            // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of
            // ending the child process.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            // The old page is already over 20,000 bytes, so any write beyond 4096 bytes fails; the
            // 500 history lines ensure the new page is larger still.
            setrlimit(RLIMIT_FSIZE, &limit);
        },
        [&] {
            // Cleared inside the child so the log check only sees lines from this call.
            logged.clear();
            const std::vector<std::string> recent(500, "Nora Vale - Harbour Lights");
            return !pages.UpdateLocalHtml(folder / "local.htm", &recent) &&
                   logged.holds("Unable to write " + (folder / "local.htm").string() + ": ");
        }));
    // The old page must still read back byte for byte, so the file was not cut down before the
    // write failed.
    EXPECT_EQ(folder.read("local.htm"), old);
}

TEST_F(LocalPagesTest, ACallWhileAnotherRunsIsTurnedAway)
{
    folder.write("local.htm", marked(""));
    // The reader lets events run while it skips a rejected line.
    appendToLog(folder / "cartwell/logs/12.mlog", playedLogLine("A", "B") + playedLogLine("News", "Now", "MUSIC/NEWS"));
    // Starts true so the test fails if the posted call never runs.
    bool nested = true;
    // The delayed callback runs while the outer rewrite is pumping events, and the nested call
    // must return false rather than start a second rewrite.
    platform.loop.post([&] { nested = pages.UpdateLocalHtml({}, nullptr); }, 5);
    EXPECT_TRUE(pages.UpdateLocalHtml({}, nullptr));
    EXPECT_FALSE(nested);
    // Only the outer call wrote. The news line is skipped, so the Playing Now line shows the
    // earlier item.
    EXPECT_EQ(folder.read("local.htm"), marked("Playing Now: A - B"));
}

TEST_F(LocalPagesTest, APageTakenAwayDuringTheRewriteIsNotWrittenAgain)
{
    folder.write("local.htm", marked(""));
    // The reader lets events run while it skips a rejected line.
    appendToLog(folder / "cartwell/logs/12.mlog", playedLogLine("A", "B") + playedLogLine("News", "Now", "MUSIC/NEWS"));
    // Deletes the page while the rewrite is still pumping events; the rewrite must fail rather
    // than create the file again.
    platform.loop.post([&] { std::filesystem::remove(folder / "local.htm"); }, 5);
    EXPECT_FALSE(pages.UpdateLocalHtml({}, nullptr));
    EXPECT_FALSE(std::filesystem::exists(folder / "local.htm"));
}

// ---- The web tab's commands ----

TEST_F(LocalPagesTest, TheTestRewritesAndUploadsThePage)
{
    play("Nora Vale", "Harbour Lights");
    folder.write("local.htm", marked(""));

    // Test rewrites the local page first, then uploads it, and shows one prompt for each step.
    window.ui.CmdTest.click();

    EXPECT_THAT(prompts(), ElementsAre("Local Html file updated successfully.", "Remote Html file updated successfully."));
    EXPECT_EQ(platform.dialogs.messages[0].title, "Quillfen Trackvane Updater");
    EXPECT_EQ(platform.dialogs.messages[0].icon, platform::Icon::Information);
    // The stored copy ends in a CRLF that the local page did not have.
    EXPECT_EQ(server.stored["/pages/now.htm"], marked(kPlaying) + "\r\n");
    // The test upload closes the control connection afterwards, and the Update button is enabled
    // again.
    EXPECT_EQ(control().state(), platform::SocketClosed);
    EXPECT_TRUE(window.ui.CmdUpdate.enabled());
}

TEST_F(LocalPagesTest, AFailedTestSaysWhichPartFailed)
{
    window.ui.CmdTest.click();
    // With no local page the upload is never tried, so no server connection is made.
    ASSERT_THAT(prompts(), ElementsAre("Local Html file NOT updated successfully."));
    EXPECT_EQ(platform.dialogs.messages[0].icon, platform::Icon::Critical);
    EXPECT_EQ(server.connections, 0);

    folder.write("local.htm", marked(""));
    window.ui.txtWebPassword.setText("wrong");
    window.ui.CmdTest.click();
    // Prompts pile up across both clicks; the second click passes locally, but the remote step
    // fails on the wrong password.
    EXPECT_THAT(prompts(), ElementsAre("Local Html file NOT updated successfully.", "Local Html file updated successfully.",
                                       "Remote Html file NOT updated successfully."));
}

TEST_F(LocalPagesTest, TheTestWaitsForARunningUpdate)
{
    folder.write("local.htm", marked(""));
    ASSERT_TRUE(webServer.open());
    // Marks an update run in progress, with the connection opened above held by it.
    window.run.InUpdateRun = true;

    window.ui.CmdTest.click();

    // Test is turned away: the page stays unchanged and the held connection stays open.
    EXPECT_THAT(prompts(), ElementsAre("Currently uploading data!"));
    EXPECT_EQ(control().state(), platform::SocketConnected);
    EXPECT_EQ(folder.read("local.htm"), marked(""));
}

TEST_F(LocalPagesTest, ViewingAPageThatIsNotThereUnticksWebUpdating)
{
    window.ui.chkWebActivate.setTicked(true);
    window.ui.cmdViewHtml.click();
    ASSERT_EQ(platform.dialogs.messages.size(), 1u);
    EXPECT_EQ(platform.dialogs.messages[0].prompt, "Please place a copy of the webpage to update in\r\n" +
                                                       folder.path().string() + "\r\nand rename it to: local.htm");
    // A missing page also unticks web updating and saves that as "False", and nothing is opened.
    EXPECT_FALSE(window.ui.chkWebActivate.ticked());
    EXPECT_EQ(platform.settings.values["Webactivate"], "False");
    EXPECT_THAT(platform.desktop.opened, IsEmpty());
}

TEST_F(LocalPagesTest, ViewingThePageWarnsWhenItIsNotKeptCurrent)
{
    folder.write("local.htm", marked(""));
    window.ui.cmdViewHtml.click();
    ASSERT_EQ(platform.dialogs.messages.size(), 1u);
    EXPECT_EQ(platform.dialogs.messages[0].prompt, "The file will NOT be current as web FTP updating is not activated!");
    // The hint goes in the message box title while the warning is in the prompt.
    EXPECT_EQ(platform.dialogs.messages[0].title,
              "Use the 'Activate WebPage Updating' checkbox if you want to switch it on!");
    EXPECT_THAT(platform.desktop.opened, ElementsAre((folder / "local.htm").string()));

    window.ui.chkWebActivate.setTicked(true);
    window.ui.cmdViewHtml.click();
    // Once updating is ticked there is no new warning, but the page is still opened.
    EXPECT_EQ(platform.dialogs.messages.size(), 1u);
    EXPECT_EQ(platform.desktop.opened.size(), 2u);
}

TEST_F(LocalPagesTest, ViewingTheHistoryPage)
{
    window.ui.cmdViewHistory.click();
    // Joining with an empty name gives the folder with a trailing separator, which the prompt puts
    // directly before the file name.
    EXPECT_THAT(prompts(), ElementsAre("Please re-install. The file " + (folder.path() / "").string() +
                                       "SongHistory.htm is missing!"));
    folder.write("SongHistory.htm", marked(""));
    window.ui.cmdViewHistory.click();
    EXPECT_THAT(platform.desktop.opened, ElementsAre((folder / "SongHistory.htm").string()));
}

} // namespace
} // namespace tv::test
