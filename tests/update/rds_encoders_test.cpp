// The RDS encoder rows take each new song at the start of its run, in their own dialect, at their own pace,
// over links kept open; an encoder's refusal is told with the command's name, and the servers never wait.
#include "update_cycle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tv::test {
namespace {

using ::testing::ElementsAre;

class RdsEncodersTest : public ::testing::Test {
protected:
    RdsEncodersTest()
    {
        auto& values = cycle.platform.settings.values;
        values["RdsOn0"] = "1";
        values["RdsAddress0"] = "tcp://127.0.0.1:5500";
        values["RdsPs0"] = "TRACKVN";
        cycle.mainWindow.loadSettings();
        cycle.activate(0);
        loop.runFor(10);
    }

    // The first row's link: the rows are made in order.
    FakeEncoderLink& encoder() { return *cycle.platform.encoderLinks.at(0); }

    void play(const std::string& artist, const std::string& title)
    {
        cycle.appendItem(artist, title);
        cycle.expectPublish(0, artist + " - " + title);
        ASSERT_TRUE(cycle.run());
        loop.runFor(10);
    }

    UpdateCycle cycle;
    FakeEventLoop& loop = cycle.platform.loop;
};

TEST_F(RdsEncodersTest, TheStationNameGoesAtOpeningAndEachSongWithItsTags)
{
    play("Nora Vale", "Harbour Lights");
    EXPECT_THAT(encoder().commands, ElementsAre("PS=TRACKVN\r\n", "RT1=Nora Vale - Harbour Lights\r\n",
                                                "RTP=4,0,8,1,12,13\r\n", "RTPRUN=1\r\n"));
}

TEST_F(RdsEncodersTest, SongsWithinThePaceCoalesceIntoTheNewest)
{
    play("Nora Vale", "Harbour Lights");
    encoder().commands.clear();
    play("Ann Other", "Second Song");
    play("Third Artist", "Third Song");
    EXPECT_TRUE(encoder().commands.empty()) << "within two seconds of the text before";
    loop.runFor(2'000);
    EXPECT_THAT(encoder().commands, ElementsAre("RT1=Third Artist - Third Song\r\n", "RTP=4,0,11,1,15,9\r\n",
                                                "RTPRUN=1\r\n"));
}

TEST_F(RdsEncodersTest, ARefusalIsToldWithTheCommandsName)
{
    play("Nora Vale", "Harbour Lights");
    encoder().reply("OK\r\nNO\r\nOK\r\nOK\r\n");
    loop.runFor(10);
    EXPECT_THAT(cycle.logged.lines(), ::testing::Contains(::testing::HasSubstr("RDS encoder 1")));
    EXPECT_THAT(cycle.logged.lines(), ::testing::Contains(::testing::HasSubstr("RT1")));
}

TEST_F(RdsEncodersTest, ATextThatIsNoSongClearsTheItemRunning)
{
    play("Nora Vale", "Harbour Lights");
    loop.runFor(2'000);
    encoder().commands.clear();
    cycle.expectPublish(0, "Station ID");
    ASSERT_TRUE(cycle.run("Station ID"));
    loop.runFor(10);
    EXPECT_THAT(encoder().commands, ElementsAre("RT1=Station ID\r\n", "RTPRUN=0\r\n"));
}

} // namespace
} // namespace tv::test
