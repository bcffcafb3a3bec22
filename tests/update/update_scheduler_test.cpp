#include "update_cycle.h"

#include "shell/date_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace tv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SchedulerTest : public ::testing::Test {
protected:
    SchedulerTest()
    {
        cycle.appendItem("Artist", "Song");
        cycle.activate(0);
    }

    void autoMode() { window.ui.chkAuto.setTicked(true); }
    // Lets the first log check publish the item already in the log.
    void publishFirstItem()
    {
        cycle.expectPublish(0, "Artist - Song");
        loop.runFor(400);
        cycle.settle();
        ASSERT_THAT(cycle.songsSentTo(0), ElementsAre("Artist - Song"));
    }

    UpdateCycle cycle;
    WindowContext& window = cycle.window;
    FakeEventLoop& loop = cycle.platform.loop;
    ScriptedDialogs& dialogs = cycle.platform.dialogs;
};

TEST_F(SchedulerTest, AutoModePublishesANewItemAtTheNextLogCheck)
{
    autoMode();
    cycle.expectPublish(0, "Artist - Song");

    loop.runFor(200);
    EXPECT_THAT(cycle.streams[0].requests, IsEmpty()); // the log is looked at every 400 ms
    loop.runFor(200);
    cycle.settle();

    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Artist - Song"));
    EXPECT_EQ(cycle.scheduler.LastAutoText, "Artist - Song");
    EXPECT_EQ(window.ui.lbllogpath.caption(), cycle.reader.PlayedLogPath() + "               Log Last Updated: " +
                                                  generalDate({2026, 12, 12, 21, 0, 0}));
}

TEST_F(SchedulerTest, AChangeInTheLogFolderIsLookedAtWithoutWaitingForTheNextCheck)
{
    autoMode();
    publishFirstItem();
    ASSERT_EQ(cycle.platform.watchers.size(), 1u);
    FakeFileWatcher& watcher = *cycle.platform.watchers[0];
    EXPECT_EQ(watcher.watched, cycle.logPath().parent_path().string());

    loop.runFor(50); // well before the next check
    cycle.expectPublish(0, "Next - Song");
    cycle.appendItem("Next", "Song");
    const std::int64_t appended = cycle.platform.clock.monotonicMs();
    watcher.fire();
    ASSERT_TRUE(loop.runUntil([this] { return cycle.songsSentTo(0).size() == 2; }, 1000));

    EXPECT_LT(cycle.platform.clock.monotonicMs() - appended, 50);
    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Artist - Song", "Next - Song"));
}

struct GrowthCase {
    const char* name;
    const char* artist;
    const char* title;
    const char* categories;
    bool published;

    friend void PrintTo(const GrowthCase& c, std::ostream* os) { *os << c.name; }
};

class LogGrowthTest : public SchedulerTest, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(LogGrowthTest, AutoModePublishesOnlyANewAcceptedItem)
{
    const GrowthCase& c = GetParam();
    autoMode();
    publishFirstItem();
    const std::string expected = std::string(c.artist) + " - " + c.title;
    cycle.expectPublish(0, expected);

    cycle.appendItem(c.artist, c.title, c.categories);
    loop.runFor(2000);

    if (c.published)
        EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Artist - Song", expected));
    else
        EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Artist - Song"));
}

INSTANTIATE_TEST_SUITE_P(Items, LogGrowthTest,
                         ::testing::Values(GrowthCase{"NewSong", "Other", "Tune", "MUSIC/POP", true},
                                           GrowthCase{"Jingle", "Station", "Ident", "JINGLES/ID", false},
                                           GrowthCase{"News", "Hourly", "Headlines", "SPEECH/NEWS", false},
                                           GrowthCase{"NotQuiteNews", "Newsy", "Thing", "MUSIC/NEWSY", true},
                                           GrowthCase{"SameSongOtherCase", "ARTIST", "SONG", "MUSIC/POP", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, IntervalModeIgnoresLogGrowthAndPublishesEveryInterval)
{
    window.ui.txtInt.setText("20");
    loop.runFor(5000);
    cycle.appendItem("Other", "Tune");
    loop.runFor(14'900);
    EXPECT_THAT(cycle.streams[0].requests, IsEmpty());

    cycle.expectPublish(0, "Other - Tune");
    cycle.expectPublish(0, "Other - Tune");
    loop.runFor(20'200);

    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Other - Tune", "Other - Tune"));
}

TEST_F(SchedulerTest, IntervalModeCountsDownEveryFourSeconds)
{
    window.ui.txtInt.setText("20");

    loop.runFor(41'000);

    // Between the first interval run and the second.
    std::vector<std::string> countdown;
    std::vector<std::int64_t> times;
    bool between = false;
    const std::vector<std::string>& lines = cycle.logged.lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "Attempting Update....") {
            if (between)
                break;
            between = true;
        } else if (between && lines[i].rfind(" Will Update in: ", 0) == 0) {
            countdown.push_back(lines[i]);
            times.push_back(cycle.lineTimes[i]);
        }
    }
    EXPECT_THAT(countdown, ElementsAre(" Will Update in: 16 seconds.", " Will Update in: 12 seconds.",
                                       " Will Update in: 8 seconds.", " Will Update in: 4 seconds."));
    ASSERT_EQ(times.size(), 4u);
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_EQ(times[i] - times[i - 1], 4000);
    EXPECT_THAT(cycle.logged.startingWith("Auto update is on."), IsEmpty());
}

TEST_F(SchedulerTest, ARunStartedByTheTickWritesNoCountdownForTheFullInterval)
{
    std::filesystem::remove(cycle.logPath());
    window.ui.txtInt.setText("20");

    loop.runFor(400); // the first check finds the no-activity period long passed

    ASSERT_TRUE(cycle.logged.has("Attempting Update...."));
    EXPECT_THAT(cycle.logged.startingWith(" Will Update in: "), IsEmpty());
}

TEST_F(SchedulerTest, AutoModeRemindsEveryMinuteAndDoesNotCountDown)
{
    autoMode();
    publishFirstItem();
    const std::size_t attempt = cycle.logged.indexOf("Attempting Update....");
    ASSERT_LT(attempt, cycle.logged.lines().size());
    const std::int64_t lastRun = cycle.lineTimes[attempt];

    loop.runFor(125'000);

    EXPECT_THAT(cycle.logged.startingWith("Auto update is on."),
                ElementsAre("Auto update is on.", "Auto update is on."));
    EXPECT_THAT(cycle.logged.startingWith(" Will Update in: "), IsEmpty());
    EXPECT_GE(cycle.lineTimes.back(), lastRun + 120'000);
}

struct NoActivityCase {
    const char* name;
    const char* minutesAnswer;
    const char* storedSeconds;
    const char* minutesText;
    std::int64_t periodMs;

    friend void PrintTo(const NoActivityCase& c, std::ostream* os) { *os << c.name; }
};

class NoActivityTest : public SchedulerTest, public ::testing::WithParamInterface<NoActivityCase> {};

TEST_P(NoActivityTest, PublishesTheNoActivityTextOnceThePeriodHasPassed)
{
    const NoActivityCase& c = GetParam();
    dialogs.inputAnswers.push_back(c.minutesAnswer);
    cycle.scheduler.mnunoActivityPeriod_Click();
    EXPECT_EQ(cycle.platform.settings.values["NoActivityPeriod"], c.storedSeconds);
    autoMode();
    publishFirstItem(); // the log's last change is seen here, at 400 ms
    cycle.expectPublish(0, "Trackvane from www.quillfen.example");

    loop.runFor(c.periodMs - 400);
    EXPECT_EQ(cycle.publishCount(), 1u);
    loop.runFor(400);
    cycle.settle();

    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Artist - Song", "Trackvane from www.quillfen.example"));
    EXPECT_TRUE(cycle.logged.has(std::string("Log Not changed in ") + c.minutesText + " mins"));
    EXPECT_TRUE(cycle.logged.has("...so updating server with Trackvane from www.quillfen.example"));
}

INSTANTIATE_TEST_SUITE_P(Periods, NoActivityTest,
                         ::testing::Values(NoActivityCase{"TenMinutes", "10", "600", "10", 600'000},
                                           NoActivityCase{"OneAndAHalf", "1.5", "90", "1.5", 90'000},
                                           NoActivityCase{"Five", "5", "300", "5", 300'000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, AMissingLogGivesTheNoActivityTextAtOnceThenOncePerPeriod)
{
    std::filesystem::remove(cycle.logPath());

    loop.runFor(400);
    EXPECT_EQ(cycle.logged.startingWith("Log Not changed in 10 mins").size(), 1u);
    loop.runFor(1'200'000 + 500);

    EXPECT_EQ(cycle.logged.startingWith("Log Not changed in 10 mins").size(), 3u);
    // Nothing can be published without the log.
    EXPECT_THAT(cycle.streams[0].requests, IsEmpty());
    EXPECT_EQ(cycle.platform.desktop.trayTip(), "NO CARTWELL SONG INFO!");
}

TEST_F(SchedulerTest, AnEmptyNoActivityTextPublishesTheNewestItem)
{
    dialogs.inputAnswers.push_back("");
    cycle.scheduler.mnuNoActivityText_Click();
    EXPECT_EQ(cycle.scheduler.NoActivityText, "");
    EXPECT_EQ(cycle.platform.settings.values["NoActivity"], "");
    cycle.scheduler.NoActivityPeriod = 60;
    cycle.expectPublish(0, "Artist - Song");

    loop.runFor(61'000);

    EXPECT_TRUE(cycle.logged.has("...so updating server with "));
    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Artist - Song"));
}

TEST_F(SchedulerTest, TheNoActivityTextDialogAppliesProperCase)
{
    cycle.rules.setProperCase(true);
    cycle.platform.settings.values["NoActivity"] = "stored text";
    dialogs.inputAnswers.push_back("back after the break");

    cycle.scheduler.mnuNoActivityText_Click();

    ASSERT_EQ(dialogs.inputs.size(), 1u);
    EXPECT_EQ(dialogs.inputs[0].title, "Enter text display when no log activity.");
    EXPECT_EQ(dialogs.inputs[0].prompt, "Enter the text you wish to display\r\nWhen the log hasn't changed for x "
                                        "minutes.\r\n\r\n\r\nYou can change x in the next menu option\r\nThe "
                                        "default is 10 minutes.");
    EXPECT_EQ(dialogs.inputs[0].defaultAnswer, "stored text");
    EXPECT_EQ(cycle.scheduler.NoActivityText, "Back After The Break");
    EXPECT_EQ(cycle.platform.settings.values["NoActivity"], "Back After The Break");
}

struct PeriodAnswerCase {
    const char* answer;
    bool taken;
    std::int32_t seconds;

    friend void PrintTo(const PeriodAnswerCase& c, std::ostream* os) { *os << c.answer; }
};

class PeriodDialogTest : public SchedulerTest, public ::testing::WithParamInterface<PeriodAnswerCase> {};

TEST_P(PeriodDialogTest, TakesWholeMinutesFromOneUpAndRefusesTheRest)
{
    const PeriodAnswerCase& c = GetParam();
    cycle.platform.settings.values["NoActivityPeriod"] = "600";
    dialogs.inputAnswers.push_back(c.answer);

    cycle.scheduler.mnunoActivityPeriod_Click();

    ASSERT_EQ(dialogs.inputs.size(), 1u);
    EXPECT_EQ(dialogs.inputs[0].title, "Enter MINS for no activity");
    EXPECT_EQ(dialogs.inputs[0].prompt,
              "Enter the period after which, if the played log \r\nhasn't changed, to display the no activity text.");
    EXPECT_EQ(dialogs.inputs[0].defaultAnswer, "10");
    EXPECT_EQ(cycle.scheduler.NoActivityPeriod, c.taken ? c.seconds : 600);
    EXPECT_EQ(cycle.platform.settings.values["NoActivityPeriod"], c.taken ? std::to_string(c.seconds) : "600");
    EXPECT_THAT(dialogs.messages, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Answers, PeriodDialogTest,
                         ::testing::Values(PeriodAnswerCase{"5", true, 300}, PeriodAnswerCase{"1", true, 60},
                                           PeriodAnswerCase{"1.5", true, 90},
                                           PeriodAnswerCase{"35791394", true, 2'147'483'640},
                                           PeriodAnswerCase{"0", false, 0}, PeriodAnswerCase{"-5", false, 0},
                                           PeriodAnswerCase{"0.5", false, 0}, PeriodAnswerCase{"ten", false, 0},
                                           PeriodAnswerCase{"", false, 0}, PeriodAnswerCase{"35791395", false, 0},
                                           PeriodAnswerCase{"1e12", false, 0},
                                           PeriodAnswerCase{"99999999999999999999999", false, 0}));

struct RefusedRunCase {
    const char* name;
    bool offline;
    bool uploading;

    friend void PrintTo(const RefusedRunCase& c, std::ostream* os) { *os << c.name; }
};

class RefusedAutoRunTest : public SchedulerTest, public ::testing::WithParamInterface<RefusedRunCase> {};

// A new item whose run was turned away is not taken as published: the next
// change of the log publishes it.
TEST_P(RefusedAutoRunTest, TheItemIsPublishedByTheNextCheck)
{
    const RefusedRunCase& c = GetParam();
    autoMode();
    publishFirstItem();
    cycle.platform.probe.connected = !c.offline;
    window.run.Uploading = c.uploading;

    cycle.appendItem("Other", "Tune");
    loop.runFor(1000);
    EXPECT_EQ(cycle.scheduler.LastAutoText, "Artist - Song");

    cycle.platform.probe.connected = true;
    window.run.Uploading = false;
    cycle.expectPublish(0, "Other - Tune");
    cycle.appendItem("Station", "Ident", "JINGLES/ID");
    loop.runFor(1000);

    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Artist - Song", "Other - Tune"));
    EXPECT_EQ(cycle.scheduler.LastAutoText, "Other - Tune");
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedAutoRunTest,
                         ::testing::Values(RefusedRunCase{"OffLine", true, false},
                                           RefusedRunCase{"Busy", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, TickingAutoStopsTheIntervalTimerAndLocksTheBox)
{
    window.ui.txtInt.setText("20");
    ASSERT_TRUE(window.Timer1->enabled());

    window.ui.chkAuto.setTicked(true);
    EXPECT_TRUE(cycle.scheduler.AutoUpdate);
    EXPECT_FALSE(window.ui.txtInt.enabled());
    EXPECT_FALSE(window.Timer1->enabled());
    EXPECT_EQ(cycle.platform.settings.values["AutoUpdate"], "1");

    // Unticking alone leaves the interval timer stopped.
    window.ui.chkAuto.setTicked(false);
    EXPECT_FALSE(cycle.scheduler.AutoUpdate);
    EXPECT_TRUE(window.ui.txtInt.enabled());
    EXPECT_FALSE(window.Timer1->enabled());
    EXPECT_EQ(cycle.platform.settings.values["AutoUpdate"], "0");
}

TEST_F(SchedulerTest, AValidIntervalSetWhileAutoIsTickedLeavesIntervalModeRunning)
{
    window.ui.chkAuto.setTicked(true);

    window.ui.txtInt.setText("15");

    EXPECT_FALSE(window.ui.chkAuto.ticked());
    EXPECT_FALSE(cycle.scheduler.AutoUpdate);
    EXPECT_TRUE(window.Timer1->enabled());
    EXPECT_EQ(window.Timer1->interval(), 15'000);
}

struct IntervalCase {
    const char* name;
    const char* typed;
    const char* message; // shown at once, or after the re-check
    bool afterRecheck;
    const char* finalText;
    int intervalMs;

    friend void PrintTo(const IntervalCase& c, std::ostream* os) { *os << c.name; }
};

class IntervalBoxTest : public SchedulerTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(IntervalBoxTest, CorrectsWhatIsOutOfRange)
{
    const IntervalCase& c = GetParam();
    window.ui.txtInt.setText("30");

    window.ui.txtInt.setText(c.typed);
    if (c.afterRecheck) {
        EXPECT_THAT(dialogs.messages, IsEmpty());
        EXPECT_EQ(window.ui.txtInt.text(), c.typed);
        loop.runFor(UpdateScheduler::kIntervalRecheckMs);
    }

    if (*c.message) {
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].prompt, c.message);
    } else {
        EXPECT_THAT(dialogs.messages, IsEmpty());
    }
    EXPECT_EQ(window.ui.txtInt.text(), c.finalText);
    EXPECT_EQ(cycle.platform.settings.values["Interval"], c.finalText);
    EXPECT_EQ(window.Timer1->interval(), c.intervalMs);
    EXPECT_TRUE(window.Timer1->enabled());
    EXPECT_FALSE(window.ui.chkAuto.ticked());
}

INSTANTIATE_TEST_SUITE_P(
    Entries, IntervalBoxTest,
    ::testing::Values(IntervalCase{"Valid", "15", "", false, "15", 15'000},
                      IntervalCase{"Shortest", "2", "", false, "2", 2'000},
                      IntervalCase{"Longest", "60", "", false, "60", 60'000},
                      IntervalCase{"Letters", "abc", "Numeric Values only!", false, "2", 2'000},
                      IntervalCase{"Empty", "", "Numeric Values only!", false, "2", 2'000},
                      IntervalCase{"PastedText", "every 15 seconds", "Numeric Values only!", false, "2", 2'000},
                      IntervalCase{"Zero", "0", "2 seconds is the most frequent update interval ", true, "2", 2'000},
                      IntervalCase{"One", "1", "2 seconds is the most frequent update interval ", true, "2", 2'000},
                      IntervalCase{"Negative", "-5", "2 seconds is the most frequent update interval ", true, "2",
                                   2'000},
                      IntervalCase{"SixtyOne", "61", "Number entered is out of range!", false, "60", 60'000},
                      IntervalCase{"Huge", "999999999", "Number entered is out of range!", false, "60", 60'000},
                      IntervalCase{"HugeExponent", "1e300", "Number entered is out of range!", false, "60", 60'000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, TheIntervalMessagesCarryTheirTitlesAndIcons)
{
    window.ui.txtInt.setText("61");
    window.ui.txtInt.setText("1");
    loop.runFor(UpdateScheduler::kIntervalRecheckMs);

    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].title, "Maximum is 60 seconds.");
    EXPECT_EQ(dialogs.messages[0].icon, platform::Icon::Exclamation);
    EXPECT_EQ(dialogs.messages[1].title, "");
    EXPECT_EQ(dialogs.messages[1].icon, platform::Icon::Critical);
}

TEST_F(SchedulerTest, TypingOneThenFiveGivesFifteenWithoutAMessage)
{
    window.ui.txtInt.setText("1");
    loop.runFor(UpdateScheduler::kIntervalRecheckMs - 100);
    window.ui.txtInt.setText("15");
    loop.runFor(10 * UpdateScheduler::kIntervalRecheckMs);

    EXPECT_THAT(dialogs.messages, IsEmpty());
    EXPECT_EQ(window.ui.txtInt.text(), "15");
    EXPECT_EQ(cycle.platform.settings.values["Interval"], "15");
    EXPECT_EQ(window.Timer1->interval(), 15'000);
}

TEST_F(SchedulerTest, AnotherValueBelowTwoRestartsTheRecheck)
{
    window.ui.txtInt.setText("0");
    loop.runFor(UpdateScheduler::kIntervalRecheckMs - 1000);
    window.ui.txtInt.setText("1");
    loop.runFor(UpdateScheduler::kIntervalRecheckMs - 100);
    EXPECT_THAT(dialogs.messages, IsEmpty());

    loop.runFor(100);

    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(window.ui.txtInt.text(), "2");
}

TEST_F(SchedulerTest, EveryKeyInTheIntervalBoxStartsAnUpdate)
{
    cycle.expectPublish(0, "Artist - Song");

    window.ui.txtInt.keyUp();
    cycle.settle();

    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Artist - Song"));
}

TEST_F(SchedulerTest, AnOverfullHistoryListIsClearedAtTheNextTick)
{
    for (int i = 0; i < 30001; ++i)
        window.ui.lstHistory.addItem("line");

    loop.runFor(200);

    EXPECT_EQ(window.ui.lstHistory.count(), 0u);
}

} // namespace
} // namespace tv::test
