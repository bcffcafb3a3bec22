#include "update_cycle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <functional>

namespace tv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ManualUpdatesTest : public ::testing::Test {
protected:
    ManualUpdatesTest()
    {
        cycle.appendItem("Artist", "Song");
        cycle.activate(0);
    }

    UpdateCycle cycle;
    WindowContext& window = cycle.window;
    ManualUpdates& manual = cycle.manual;
    ScriptedDialogs& dialogs = cycle.platform.dialogs;
};

TEST_F(ManualUpdatesTest, UpdateNowPublishesAtOnceAndRestartsTheCountdown)
{
    window.ui.txtInt.setText("20");
    cycle.platform.loop.runFor(10'000);
    cycle.expectPublish(0, "Artist - Song");

    window.ui.CmdUpdate.click();
    cycle.settle();
    ASSERT_THAT(cycle.songsSentTo(0), ElementsAre("Artist - Song"));
    EXPECT_EQ(window.run.TickCounter, 0);
    const std::vector<std::string>& lines = cycle.logged.lines();
    const std::size_t before = lines.size();
    cycle.platform.loop.runFor(4000);

    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()),
              std::vector<std::string>{" Will Update in: 16 seconds."});
}

TEST_F(ManualUpdatesTest, CustomTextGoesOutAsTyped)
{
    cycle.expectPublish(0, "  Live from the studio");
    dialogs.inputAnswers.push_back("  Live from the studio");

    manual.mnuCustomText_Click();
    cycle.settle();

    ASSERT_EQ(dialogs.inputs.size(), 1u);
    EXPECT_EQ(dialogs.inputs[0].title, "Custom Text Input");
    EXPECT_EQ(dialogs.inputs[0].prompt,
              "Enter the custom Playing Now text to send.\r\n\r\nTo all connected servers.\r\n\r\nTo custom update "
              "just one server, right click the Server name \r\nin the configuration section below.");
    EXPECT_EQ(dialogs.inputs[0].defaultAnswer, "");
    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Live from the studio")); // the request value is trimmed
    EXPECT_TRUE(cycle.logged.has("Server 127.0.0.1 updated with:   Live from the studio"));
}

TEST_F(ManualUpdatesTest, CancellingTheCustomTextGivesANormalUpdate)
{
    cycle.expectPublish(0, "Artist - Song");

    manual.mnuCustomText_Click(); // no answer queued: Cancel
    cycle.settle();

    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Artist - Song"));
}

struct BusyCase {
    const char* name;
    std::function<void(ManualUpdates&)> command;

    friend void PrintTo(const BusyCase& c, std::ostream* os) { *os << c.name; }
};

class BusyRefusalTest : public ManualUpdatesTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(BusyRefusalTest, IsRefusedWithTheBusyMessageWhileUploading)
{
    window.run.Uploading = true;

    GetParam().command(manual);

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].prompt, "Currently uploading data!");
    EXPECT_EQ(dialogs.messages[0].title, "Busy at the moment, please try again soon");
    EXPECT_EQ(dialogs.messages[0].icon, platform::Icon::Information);
    EXPECT_THAT(dialogs.inputs, IsEmpty());
    EXPECT_THAT(dialogs.menus, IsEmpty());
    EXPECT_THAT(cycle.streams[0].requests, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Commands, BusyRefusalTest,
                         ::testing::Values(BusyCase{"CustomText", [](ManualUpdates& m) { m.mnuCustomText_Click(); }},
                                           BusyCase{"ServerThreeLabel", [](ManualUpdates& m) { m.Label1_MouseUp(2); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManualUpdatesTest, OnlyTheFourServerLabelsOpenTheMenu)
{
    for (int index : {4, 5, 19, -1, 20})
        manual.Label1_MouseUp(index);

    EXPECT_THAT(dialogs.menus, IsEmpty());
    EXPECT_THAT(dialogs.messages, IsEmpty());
    EXPECT_EQ(manual.SelectedServer, -1);
}

TEST_F(ManualUpdatesTest, ACustomTextForServerThreeGoesToThatServerAlone)
{
    cycle.activate(3);
    cycle.expectPublish(2, "Hello three");
    dialogs.menuChoices.push_back(0);
    dialogs.inputAnswers.push_back("Hello three");

    manual.Label1_MouseUp(2);
    cycle.settle();

    ASSERT_EQ(dialogs.menus.size(), 1u);
    ASSERT_EQ(dialogs.menus[0].size(), 1u);
    EXPECT_EQ(dialogs.menus[0][0].caption, "Send Custom text to Server");
    ASSERT_EQ(dialogs.inputs.size(), 1u);
    EXPECT_EQ(dialogs.inputs[0].prompt, "Enter the custom Playing Now text to send.");
    EXPECT_EQ(dialogs.inputs[0].title, "Custom Text Input");
    EXPECT_THAT(cycle.songsSentTo(2), ElementsAre("Hello three"));
    EXPECT_THAT(cycle.streams[0].requests, IsEmpty());
    EXPECT_THAT(cycle.streams[3].requests, IsEmpty());
    // Served although inactive; inactive again afterwards.
    EXPECT_FALSE(window.ui.chkServer[2].ticked());
    EXPECT_TRUE(window.ui.chkServer[3].ticked());
    EXPECT_EQ(manual.SelectedServer, -1);
}

TEST_F(ManualUpdatesTest, AnActiveServerStaysActiveAfterItsCustomText)
{
    cycle.expectPublish(0, "Hello one");
    dialogs.inputAnswers.push_back("Hello one");
    manual.SelectedServer = 0;

    manual.mnuCustomServertext_Click();
    cycle.settle();

    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Hello one"));
    EXPECT_TRUE(window.ui.chkServer[0].ticked());
}

TEST_F(ManualUpdatesTest, DismissingTheMenuOrTheTextDoesNothing)
{
    manual.Label1_MouseUp(1); // the menu is dismissed
    EXPECT_THAT(dialogs.inputs, IsEmpty());

    manual.SelectedServer = 1;
    manual.mnuCustomServertext_Click(); // the text is cancelled

    EXPECT_EQ(dialogs.inputs.size(), 1u);
    EXPECT_FALSE(window.ui.chkServer[1].ticked());
    EXPECT_EQ(manual.SelectedServer, 1);
    EXPECT_EQ(cycle.publishCount(), 0u);
    EXPECT_THAT(cycle.logged.lines(), IsEmpty());
}

TEST_F(ManualUpdatesTest, TheServerCommandNeedsAServerLabelFirst)
{
    for (int selected : {-1, 4, 7, 32767}) {
        manual.SelectedServer = static_cast<std::int16_t>(selected);
        dialogs.inputAnswers.push_back("Hello");
        manual.mnuCustomServertext_Click();
        dialogs.inputAnswers.clear();
    }

    EXPECT_THAT(dialogs.inputs, IsEmpty());
    EXPECT_EQ(cycle.publishCount(), 0u);
}

// The servers are done with the song while its pages still go up: a custom text goes out at once, and its
// stage follows the one going on.
TEST_F(ManualUpdatesTest, ACustomTextGivenDuringThePublishingStageGoesOutAtOnce)
{
    cycle.expectPublish(0, "Artist - Song");
    cycle.expectPublish(0, "Not too late");
    std::vector<std::string> stages;
    cycle.runner.afterServers.follow([&](const RunPublished& run) {
        stages.push_back(run.text);
        if (stages.size() > 1)
            return;
        dialogs.inputAnswers.push_back("Not too late");
        manual.mnuCustomText_Click();
        EXPECT_TRUE(cycle.runner.newerRunWaits());
    });

    window.ui.CmdUpdate.click();
    cycle.settle();

    EXPECT_THAT(dialogs.messages, IsEmpty()); // accepted: the servers are done
    EXPECT_EQ(dialogs.inputs.size(), 1u);
    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Artist - Song", "Not too late"));
    EXPECT_THAT(stages, ElementsAre("Artist - Song", "Not too late"));
}

} // namespace
} // namespace tv::test
