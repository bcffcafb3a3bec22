#include "update_cycle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace tv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Auto mode with server 1 active; the server holds its acknowledgement back
// for half a second, so the test can act while a run is in the middle.
class DuringARunTest : public ::testing::Test {
protected:
    static constexpr int kSlowAckMs = 500;

    explicit DuringARunTest(platform::LocalDateTime start = {2026, 12, 12, 21, 0, 0}) : cycle(start)
    {
        cycle.activate(0);
        window.ui.chkAuto.setTicked(true);
    }

    // Runs `action` `atMs` into the first run the scheduler starts.
    void duringTheRun(std::function<void()> action, int atMs = 100)
    {
        loop.post(std::move(action), 400 + atMs);
    }

    UpdateCycle cycle;
    WindowContext& window = cycle.window;
    FakeEventLoop& loop = cycle.platform.loop;
};

TEST_F(DuringARunTest, UpdateNowPressedTwentyTimesWhileTheServerIsSlowSendsTheSongOnce)
{
    cycle.appendItem("Artist", "Song");
    cycle.expectPublish(0, "Artist - Song", kSlowAckMs);
    for (int i = 0; i < 20; ++i)
        duringTheRun([this] { window.ui.CmdUpdate.click(); }, 10 + 10 * i);

    loop.runFor(5000);

    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Artist - Song"));
    EXPECT_THAT(cycle.platform.dialogs.messages, IsEmpty());
}

TEST_F(DuringARunTest, ACustomTextGivenWhileTheServerIsSlowFollowsTheSong)
{
    cycle.appendItem("Artist", "Song");
    cycle.expectPublish(0, "Artist - Song", kSlowAckMs);
    cycle.expectPublish(0, "Station Break");
    cycle.platform.dialogs.inputAnswers.push_back("Station Break");
    duringTheRun([this] { cycle.manual.mnuCustomText_Click(); }, 100);

    loop.runFor(5000);

    EXPECT_THAT(cycle.platform.dialogs.messages, IsEmpty());
    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Artist - Song", "Station Break"));
}

TEST_F(DuringARunTest, QuittingEndsTheRunAndStartsNoOther)
{
    cycle.appendItem("Artist", "Song");
    cycle.expectPublish(0, "Artist - Song", kSlowAckMs);
    duringTheRun([this] { window.waits.Quitting = true; });

    ASSERT_TRUE(loop.runUntil([this] { return window.waits.Quitting && !cycle.runner.InUpdateRun(); }, 60'000));
    cycle.appendItem("Other", "Tune");
    window.ui.CmdUpdate.click();
    loop.runFor(700'000); // past the no-activity period too

    EXPECT_LE(cycle.publishCount(), 1u);
    EXPECT_EQ(cycle.logged.startingWith("Attempting Update....").size(), 1u);
    EXPECT_FALSE(window.run.Uploading);
}

TEST_F(DuringARunTest, ALogDeletedDuringARunIsNotPublishedAgainWhenItReturns)
{
    cycle.appendItem("Artist", "Song");
    cycle.expectPublish(0, "Artist - Song", kSlowAckMs);
    duringTheRun([this] { std::filesystem::remove(cycle.logPath()); });

    loop.runFor(5000);
    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Artist - Song"));

    cycle.appendItem("Artist", "Song"); // the playout system starts the file again
    loop.runFor(2000);
    cycle.expectPublish(0, "Next - Tune");
    cycle.appendItem("Next", "Tune");
    loop.runFor(2000);

    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Artist - Song", "Next - Tune"));
}

struct ShorterLogCase {
    const char* name;
    const char* newestAfter; // the newest item of the shorter file
    bool publishedAgain;

    friend void PrintTo(const ShorterLogCase& c, std::ostream* os) { *os << c.name; }
};

class ShorterLogTest : public DuringARunTest, public ::testing::WithParamInterface<ShorterLogCase> {};

TEST_P(ShorterLogTest, ALogReplacedByAShorterFileDuringARun)
{
    const ShorterLogCase& c = GetParam();
    cycle.appendItem("First", "Song");
    cycle.appendItem("Second", "Song");
    cycle.expectPublish(0, "Second - Song", kSlowAckMs);
    cycle.expectPublish(0, c.newestAfter);
    duringTheRun([&] {
        std::filesystem::remove(cycle.logPath());
        const std::string newest = c.newestAfter;
        cycle.appendItem(newest.substr(0, newest.find(" - ")), newest.substr(newest.find(" - ") + 3));
    });

    loop.runFor(5000);

    if (c.publishedAgain)
        EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Second - Song", c.newestAfter));
    else
        EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Second - Song"));
}

INSTANTIATE_TEST_SUITE_P(Replacements, ShorterLogTest,
                         ::testing::Values(ShorterLogCase{"SameNewestItem", "Second - Song", false},
                                           ShorterLogCase{"OtherNewestItem", "First - Song", true}),
                         [](const auto& info) { return std::string(info.param.name); });

class MidnightTest : public DuringARunTest {
protected:
    MidnightTest() : DuringARunTest({2026, 12, 12, 23, 59, 59}) {}
};

TEST_F(MidnightTest, TheDayChangingDuringARunMovesToTheNewLog)
{
    cycle.appendItem("Night", "Song", "MUSIC/POP", 12);
    cycle.expectPublish(0, "Night - Song", 1500); // the run ends after midnight
    cycle.expectPublish(0, "Morning - Song");
    duringTheRun([this] { cycle.appendItem("Morning", "Song", "MUSIC/POP", 13); }, 1000);

    loop.runFor(5000);

    ASSERT_EQ(cycle.platform.clock.localNow().day, 13);
    EXPECT_THAT(cycle.reader.PlayedLogPath(), ::testing::EndsWith("13.mlog"));
    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Night - Song", "Morning - Song"));
}

} // namespace
} // namespace tv::test
