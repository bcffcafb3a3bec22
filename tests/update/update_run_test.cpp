#include "update_cycle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <optional>
#include <string>

namespace tv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;

class UpdateRunTest : public ::testing::Test {
protected:
    UpdateRunTest() { cycle.appendItem("Artist", "Song"); }

    UpdateCycle cycle;
    WindowContext& window = cycle.window;
    RecordingDesktop& desktop = cycle.platform.desktop;
};

TEST_F(UpdateRunTest, PublishesTheNewestItemAndSumsTheRunUp)
{
    cycle.activate(0);
    cycle.expectPublish(0, "Artist - Song");

    EXPECT_TRUE(cycle.run("", -1));

    const auto& requests = cycle.streams[0].requests;
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].rfind("GET /admin.cgi?pass=pw&mode=updinfo&song=Artist%20%2D%20Song HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(requests[1].rfind("GET /admin.cgi?pass=pw HTTP/1.1\r\n", 0), 0u);
    EXPECT_TRUE(cycle.logged.has("Attempting Update...."));
    EXPECT_TRUE(cycle.logged.has("Server 127.0.0.1 updated with: Artist - Song"));
    EXPECT_EQ(window.ui.panel(1).caption(), "Stream 1: 3/32 Peak: 5");
    ASSERT_FALSE(desktop.trayTips.empty());
    EXPECT_EQ(desktop.trayTips.front(), "Updating");
    EXPECT_EQ(desktop.trayTip(), "Stream1:3/32||||");
    ASSERT_FALSE(desktop.windowIcons.empty());
    EXPECT_EQ(desktop.windowIcons.front(), (window.folder.path() / "icons/start.ico").string());
    EXPECT_EQ(desktop.windowIcon(), (window.folder.path() / "icons/eye.ico").string());
    // Everything is released for the next run.
    EXPECT_FALSE(cycle.runner.InUpdateRun());
    EXPECT_FALSE(window.run.Uploading);
    EXPECT_TRUE(window.Timer2->enabled());
    EXPECT_TRUE(window.ui.CmdUpdate.enabled());
    EXPECT_FALSE(desktop.busy);
}

TEST_F(UpdateRunTest, WhileTheRunReadsTheLogTheWindowIsBusyAndTheTickStopped)
{
    cycle.activate(0);
    cycle.expectPublish(0, "Artist - Song");
    // The reader lets events run while it skips the rejected lines at the end.
    for (int i = 0; i < 10; ++i)
        cycle.appendItem("News", "Desk", "SPEECH/NEWS");
    struct Seen {
        bool inRun, uploading, tick, updateButton, busy;
    };
    std::vector<Seen> seen;
    cycle.platform.loop.post(
        [&] {
            seen.push_back({cycle.runner.InUpdateRun(), window.run.Uploading, window.Timer2->enabled(),
                            window.ui.CmdUpdate.enabled(), desktop.busy});
        },
        50);
    window.run.TickCounter = 5000;

    cycle.run("", -1);

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].inRun);
    EXPECT_TRUE(seen[0].uploading);
    EXPECT_FALSE(seen[0].tick);
    EXPECT_FALSE(seen[0].updateButton);
    EXPECT_TRUE(seen[0].busy);
    EXPECT_EQ(window.run.TickCounter, 0);
}

struct TrayTipCase {
    const char* name;
    std::vector<int> active;
    int serverIndex;
    // The station service's listeners, when it told them.
    std::optional<std::int16_t> serviceListeners;
    const char* tip;

    friend void PrintTo(const TrayTipCase& c, std::ostream* os) { *os << c.name; }
};

class TrayTipTest : public UpdateRunTest, public ::testing::WithParamInterface<TrayTipCase> {};

TEST_P(TrayTipTest, SummarisesThePanelsAndLive365)
{
    const TrayTipCase& c = GetParam();
    for (int i : c.active) {
        cycle.activate(i);
        cycle.expectPublish(i, "Artist - Song");
    }
    if (c.serviceListeners)
        window.figures.setService({.peak = 12, .listeners = *c.serviceListeners});

    EXPECT_TRUE(cycle.run("", c.serverIndex));

    EXPECT_EQ(desktop.trayTip(), c.tip);
}

INSTANTIATE_TEST_SUITE_P(
    Summaries, TrayTipTest,
    ::testing::Values(TrayTipCase{"FirstServerOnly", {0}, -1, std::nullopt, "Stream1:3/32||||"},
                      TrayTipCase{"WithLive365", {0}, -1, 7, "Stream1:3/32||||365:7listeners."},
                      TrayTipCase{"FirstAndThird", {0, 2}, -1, std::nullopt, "Stream1:3/32||Stream3:3/32||"},
                      TrayTipCase{"NoServer", {}, -1, std::nullopt, "||||"},
                      // Server 1 is ticked but only server 2 is served: its panel still says so.
                      TrayTipCase{"OneOfTwoServed", {0, 1}, 1, std::nullopt, "Server1Connecting..|Stream2:3/32|||"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateRunTest, ACustomUpdateForServerIndexTwoServesThatServerAlone)
{
    for (int i : {0, 2, 3})
        cycle.activate(i);
    cycle.expectPublish(2, "Breaking news");

    EXPECT_TRUE(cycle.run("Breaking news", 2));

    EXPECT_THAT(cycle.songsSentTo(2), ElementsAre("Breaking news"));
    EXPECT_THAT(cycle.streams[0].requests, IsEmpty());
    EXPECT_THAT(cycle.streams[3].requests, IsEmpty());
}

TEST_F(UpdateRunTest, ServesEveryActiveServerAndNoOther)
{
    for (int i : {3, 1}) {
        cycle.activate(i);
        cycle.expectPublish(i, "Artist - Song");
    }
    EXPECT_TRUE(cycle.run("", -1));

    EXPECT_THAT(cycle.songsSentTo(1), ElementsAre("Artist - Song"));
    EXPECT_THAT(cycle.songsSentTo(3), ElementsAre("Artist - Song"));
    EXPECT_THAT(cycle.streams[0].requests, IsEmpty());
    EXPECT_THAT(cycle.streams[2].requests, IsEmpty());
}

TEST_F(UpdateRunTest, TheCustomTextReachesThePublishingStageOnlyWhenAServerTookIt)
{
    std::vector<std::string> published;
    cycle.runner.afterServers.follow([&](const RunPublished& run) { published.push_back(run.text); });

    // No server ticked: nothing goes to the streaming servers, and the rest
    // of the stage gets the newest item.
    EXPECT_TRUE(cycle.run("Custom", -1));
    EXPECT_EQ(cycle.publishCount(), 0u);

    cycle.activate(0);
    cycle.expectPublish(0, "Custom");
    EXPECT_TRUE(cycle.run("Custom", -1));

    EXPECT_THAT(published, ElementsAre("Artist - Song", "Custom"));
}

TEST_F(UpdateRunTest, TheServersAreServedBeforeTheRestOfThePublishing)
{
    cycle.appendItem("Second", "Tune");
    cycle.activate(0);
    cycle.expectPublish(0, "Second - Tune");
    std::vector<std::string> steps;
    cycle.runner.afterServers.follow([&](const RunPublished& run) {
        EXPECT_THAT(run.recentItems, ElementsAre("Second - Tune", "Artist - Song"));
        // The servers are being served meanwhile; the window is not yet ready again.
        EXPECT_FALSE(window.run.Uploading);
        EXPECT_FALSE(window.ui.CmdUpdate.enabled());
        steps.push_back(std::string("publishing while the servers are ") + (cycle.servers.busy() ? "served" : "idle"));
    });

    EXPECT_TRUE(cycle.run("", -1));

    EXPECT_THAT(steps, ElementsAre("publishing while the servers are served"));
}

TEST_F(UpdateRunTest, AServerThatFailsDoesNotStopTheOthers)
{
    cycle.activate(0); // answers nothing: its script is empty
    cycle.activate(1);
    cycle.expectPublish(1, "Artist - Song");
    bool stageRan = false;
    cycle.runner.afterServers.follow([&](const RunPublished&) { stageRan = true; });

    EXPECT_FALSE(cycle.run("", -1));

    EXPECT_TRUE(cycle.logged.has("Server1**Upload Not Successful!**"));
    EXPECT_THAT(cycle.songsSentTo(1), ElementsAre("Artist - Song"));
    EXPECT_TRUE(stageRan);
    // No summary: the icon and the tip stay as the failure left them.
    EXPECT_THAT(desktop.windowIcon(), EndsWith("MISC02.ICO"));
    EXPECT_NE(desktop.trayTip(), "Stream2:3/32||||");
    EXPECT_FALSE(cycle.runner.InUpdateRun());
    EXPECT_TRUE(window.Timer2->enabled());
}

TEST_F(UpdateRunTest, AFailingStepOfAServerTurnIsLoggedAndTheServerCountsAsFailed)
{
    window.ui.TxtServer[0].setText("http://127.0.0.1:99999");
    cycle.activate(0);
    cycle.activate(1);
    cycle.expectPublish(1, "Artist - Song");

    EXPECT_FALSE(cycle.run("", -1));

    EXPECT_EQ(cycle.logged.startingWith("Error-Server1 ").size(), 1u);
    EXPECT_TRUE(cycle.logged.has("          Check: http://127.0.0.1:99999"));
    EXPECT_EQ(cycle.servers.errorText(0).rfind("Error-Server1 ", 0), 0u);
    EXPECT_THAT(cycle.songsSentTo(1), ElementsAre("Artist - Song"));
}

TEST_F(UpdateRunTest, AnUnusableAddressEndsTheRunWithConfigError)
{
    window.ui.TxtServer[0].setText("http://127.0.0.5");
    cycle.activate(0);
    cycle.activate(1);
    cycle.expectPublish(1, "Artist - Song");
    bool stageRan = false;
    cycle.runner.afterServers.follow([&](const RunPublished&) { stageRan = true; });

    EXPECT_FALSE(cycle.run("", -1));

    ASSERT_EQ(cycle.platform.dialogs.messages.size(), 1u);
    EXPECT_EQ(cycle.platform.dialogs.messages[0].prompt,
              "The Server box should be in the format: http://servername:port");
    EXPECT_EQ(desktop.trayTip(), "CONFIG ERROR!");
    EXPECT_THAT(desktop.windowIcon(), EndsWith("MISC02.ICO"));
    EXPECT_THAT(cycle.streams[1].requests, IsEmpty());
    EXPECT_FALSE(stageRan);
    EXPECT_FALSE(cycle.runner.InUpdateRun());
    EXPECT_FALSE(window.run.Uploading);
    EXPECT_TRUE(window.Timer2->enabled());
    EXPECT_TRUE(window.ui.CmdUpdate.enabled());
}

TEST_F(UpdateRunTest, OffLineTheRunOnlySaysSo)
{
    cycle.platform.probe.connected = false;
    cycle.activate(0);
    window.Timer2->setEnabled(false);
    window.run.TickCounter = 1200;

    EXPECT_FALSE(cycle.run("", -1));

    EXPECT_THAT(cycle.logged.lines(), ElementsAre("**NO INTERNET CONNECTION FOUND"));
    EXPECT_TRUE(window.Timer2->enabled());
    EXPECT_EQ(window.run.TickCounter, 1200);
    EXPECT_THAT(desktop.trayTips, IsEmpty());
    EXPECT_THAT(cycle.streams[0].requests, IsEmpty());
}

// A log that gives no played item: how to leave it behind.
struct NoItemRow {
    const char* name;
    std::function<void(const std::filesystem::path& log)> make;
};

void PrintTo(const NoItemRow& row, std::ostream* out)
{
    *out << row.name;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class NoPlayedItemTest : public UpdateRunTest, public ::testing::WithParamInterface<NoItemRow> {};

TEST_P(NoPlayedItemTest, NothingIsPublishedNotEvenACustomText)
{
    GetParam().make(cycle.logPath());
    cycle.activate(0);

    for (const char* custom : {"", "Custom"}) {
        EXPECT_FALSE(cycle.run(custom, -1)) << custom;
        EXPECT_EQ(desktop.trayTip(), "NO CARTWELL SONG INFO!");
        EXPECT_THAT(desktop.windowIcon(), EndsWith("MISC02.ICO"));
        EXPECT_FALSE(cycle.runner.InUpdateRun());
        EXPECT_FALSE(window.run.Uploading);
        EXPECT_TRUE(window.Timer2->enabled());
        EXPECT_TRUE(window.ui.CmdUpdate.enabled());
    }
    EXPECT_THAT(cycle.streams[0].requests, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Logs, NoPlayedItemTest,
    ::testing::Values(
        NoItemRow{"Missing", [](const std::filesystem::path& log) { std::filesystem::remove(log); }},
        NoItemRow{"Empty", [](const std::filesystem::path& log) { writeFile(log, ""); }},
        NoItemRow{"EveryLineRejected",
                  [](const std::filesystem::path& log) { writeFile(log, "x\tx\tId\tStation\t1\tJINGLE/ID\r\n"); }},
        NoItemRow{"LastLineBlank", [](const std::filesystem::path& log) { writeFile(log, "\r\n\r\n"); }},
        NoItemRow{"NoArtistNoTitle",
                  [](const std::filesystem::path& log) { writeFile(log, "x\tx\t\t\t1\tMUSIC/POP\r\n"); }},
        NoItemRow{"Binary",
                  [](const std::filesystem::path& log) { writeFile(log, std::string("\0\xFF\x80\x01\n\xFE", 6)); }},
        NoItemRow{"Unreadable",
                  [](const std::filesystem::path& log) {
                      std::filesystem::remove(log);
                      std::filesystem::create_symlink("/proc/self/mem", log); // reading it fails
                  }}),
    [](const ::testing::TestParamInfo<NoItemRow>& info) { return std::string(info.param.name); });

TEST_F(UpdateRunTest, ARunIsTurnedAwaySilentlyWhileAnotherUploadsOrTheProgramQuits)
{
    cycle.activate(0);
    window.run.Uploading = true;
    EXPECT_FALSE(cycle.runner.runUpdate("", -1).started);
    window.run.Uploading = false;
    window.waits.Quitting = true;
    EXPECT_FALSE(cycle.runner.runUpdate("", -1).started);

    EXPECT_THAT(cycle.logged.lines(), IsEmpty());
    EXPECT_THAT(cycle.streams[0].requests, IsEmpty());
}

TEST_F(UpdateRunTest, ARunStartedInsideARunReturnsAtOnce)
{
    cycle.activate(0);
    cycle.expectPublish(0, "Artist - Song");
    // The reader lets events run while it skips the rejected lines at the end.
    for (int i = 0; i < 10; ++i)
        cycle.appendItem("News", "Desk", "SPEECH/NEWS");
    UpdateRunner::RunReport nested{true, true};
    cycle.platform.loop.post([&] { nested = cycle.runner.runUpdate("Other", -1); }, 50);

    EXPECT_TRUE(cycle.run("", -1));

    EXPECT_FALSE(nested.started);
    EXPECT_FALSE(nested.published);
    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Artist - Song"));
}

} // namespace
} // namespace tv::test
