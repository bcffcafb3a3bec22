#include "radio/rds_encoder_link.h"

#include "fake_platform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::SizeIs;

const std::string kName = "RDS encoder 1";

class RdsEncoderLinkTest : public ::testing::Test {
protected:
    void start(const std::string& address = "tcp://127.0.0.1:5000")
    {
        RdsEncoderLink::Events events;
        events.changed = [this](const RdsLinkState& state) { told.push_back(state); };
        events.opened = [this] { ++openedEvents; };
        events.reply = [this](const std::string& line) { replies.push_back(line); };
        link = std::make_unique<RdsEncoderLink>(platform, kName, std::move(events));
        encoder = platform.encoderLinks.back();
        link->start(address);
    }
    // Runs what is due now, in virtual time.
    void settle() { platform.loop.runFor(1); }
    std::vector<std::string> toldTexts() const
    {
        std::vector<std::string> texts;
        for (const RdsLinkState& state : told)
            texts.push_back(state.text);
        return texts;
    }

    test::FakePlatform platform;
    std::unique_ptr<RdsEncoderLink> link;
    test::FakeEncoderLink* encoder = nullptr;
    std::vector<RdsLinkState> told;
    std::vector<std::string> replies;
    int openedEvents = 0;
};

TEST_F(RdsEncoderLinkTest, OpensAtStartTellsItOnceAndSendsEachCommandAsItsOwn)
{
    start("udp://127.0.0.1:4001");
    link->send("RT1=A\r\n");
    settle();
    ASSERT_THAT(encoder->opens, SizeIs(1));
    EXPECT_EQ(encoder->opens[0].kind, platform::EncoderAddress::Kind::Udp);
    EXPECT_EQ(encoder->opens[0].port, 4001);
    EXPECT_THAT(told, ElementsAre(RdsLinkState{true, kName + " (udp://127.0.0.1:4001): connected"}));
    EXPECT_EQ(openedEvents, 1);
    link->send("RTP=4,0,0,1,4,0\r\n");
    link->send("RTPRUN=1\r\n");
    settle();
    EXPECT_THAT(encoder->commands, ElementsAre("RT1=A\r\n", "RTP=4,0,0,1,4,0\r\n", "RTPRUN=1\r\n"));
    EXPECT_EQ(link->queuedBytes(), 0u);
}

TEST_F(RdsEncoderLinkTest, RetriesAnUnreachableEncoderEveryFiveSecondsTellingEachChangeOnce)
{
    start();
    encoder->refusal = "Connection refused";
    settle();
    EXPECT_THAT(toldTexts(),
                ElementsAre(kName + " (tcp://127.0.0.1:5000): Connection refused; retrying every 5 s"));
    link->send("RT1=while down\r\n");
    platform.loop.runFor(RdsEncoderLink::kRetryMs - 10);
    EXPECT_THAT(encoder->opens, SizeIs(1));
    platform.loop.runFor(10);
    EXPECT_THAT(encoder->opens, SizeIs(2));
    platform.loop.runFor(6 * RdsEncoderLink::kRetryMs);
    EXPECT_THAT(encoder->opens, SizeIs(8));
    EXPECT_THAT(told, SizeIs(1));

    encoder->refusal.clear();
    platform.loop.runFor(RdsEncoderLink::kRetryMs);
    ASSERT_THAT(told, SizeIs(2));
    EXPECT_EQ(told[1], (RdsLinkState{true, kName + " (tcp://127.0.0.1:5000): connected"}));
    EXPECT_EQ(openedEvents, 1);
    EXPECT_THAT(encoder->commands, ElementsAre("RT1=while down\r\n"));
    platform.loop.runFor(10 * RdsEncoderLink::kRetryMs);
    EXPECT_THAT(encoder->opens, SizeIs(9));
}

TEST_F(RdsEncoderLinkTest, AVanishedSerialLineIsToldOnceWhateverEachRetryMeetsAndAgainWhenBack)
{
    start("serial:/dev/ttyUSB0");
    settle();
    link->send("RT1=A\r\n");
    settle();
    encoder->refusal = "the serial line /dev/ttyUSB0 cannot be opened: No such file or directory";
    encoder->lose("the serial line /dev/ttyUSB0 failed: Resource error");
    settle();
    platform.loop.runFor(3 * RdsEncoderLink::kRetryMs);
    encoder->refusal.clear();
    platform.loop.runFor(RdsEncoderLink::kRetryMs);
    link->send("RT1=B\r\n");
    settle();
    const std::string where = kName + " (serial:/dev/ttyUSB0): ";
    EXPECT_THAT(toldTexts(), ElementsAre(where + "connected",
                                         where + "the serial line /dev/ttyUSB0 failed: Resource error; retrying every 5 s",
                                         where + "connected"));
    EXPECT_EQ(openedEvents, 2);
    EXPECT_THAT(encoder->commands, ElementsAre("RT1=A\r\n", "RT1=B\r\n"));
}

TEST_F(RdsEncoderLinkTest, AnEncoderThatClosesAfterEachCommandIsReachedAgainQuietlyForTheNext)
{
    start();
    encoder->closesAfterEachCommand = true;
    settle();
    for (const char* command : {"PS=STATION\r\n", "RT1=A\r\n", "RT1=B\r\n"}) {
        link->send(command);
        settle();
    }
    EXPECT_THAT(encoder->commands, ElementsAre("PS=STATION\r\n", "RT1=A\r\n", "RT1=B\r\n"));
    EXPECT_THAT(encoder->opens, SizeIs(3));
    EXPECT_THAT(told, SizeIs(1));
    EXPECT_TRUE(told[0].working);
    // What an encoder hears first on a link is not sent again for each command.
    EXPECT_EQ(openedEvents, 1);
}

TEST_F(RdsEncoderLinkTest, AnEncoderThatClosesWithoutTakingAnythingIsALoss)
{
    start();
    settle();
    encoder->lose("the encoder closed the connection");
    settle();
    EXPECT_THAT(toldTexts(), ElementsAre(HasSubstr("connected"),
                                         HasSubstr("the encoder closed the connection; retrying every 5 s")));
    platform.loop.runFor(RdsEncoderLink::kRetryMs);
    EXPECT_THAT(encoder->opens, SizeIs(2));
}

TEST_F(RdsEncoderLinkTest, AnEncoderThatReadsNothingHoldsAtMostTheBoundDroppingTheOldestAndToldOnce)
{
    start();
    settle();
    encoder->stalled = true;
    const std::size_t commandBytes = 1000;
    const int commands = 200;
    for (int i = 0; i < commands; ++i) {
        link->send(std::to_string(i) + ":" + std::string(commandBytes - 1 - std::to_string(i).size(), 'x'));
        settle();
        EXPECT_LE(link->queuedBytes(), RdsEncoderLink::kMostQueuedBytes);
    }
    ASSERT_THAT(told, SizeIs(2));
    EXPECT_FALSE(told[1].working);
    EXPECT_THAT(told[1].text, HasSubstr("the encoder takes no commands; the oldest waiting are dropped beyond 64 KB"));
    // The first command was handed over before the encoder stalled; it waits inside the link.
    EXPECT_THAT(encoder->held, SizeIs(1));

    encoder->resume();
    platform.loop.runFor(10);
    const std::size_t kept = RdsEncoderLink::kMostQueuedBytes / commandBytes;
    ASSERT_THAT(encoder->commands, SizeIs(1 + kept));
    EXPECT_EQ(encoder->commands.front().substr(0, 2), "0:");
    EXPECT_EQ(encoder->commands[1].substr(0, 4), std::to_string(commands - kept) + ":");
    EXPECT_EQ(encoder->commands.back().substr(0, 4), std::to_string(commands - 1) + ":");
    ASSERT_THAT(told, SizeIs(3));
    EXPECT_TRUE(told[2].working);
}

TEST_F(RdsEncoderLinkTest, RepliesReachTheReaderAsLinesHoweverTheyArrive)
{
    start();
    settle();
    encoder->reply("O");
    encoder->reply("K\r\nN");
    encoder->reply("O\r\n");
    settle();
    EXPECT_THAT(replies, ElementsAre("OK", "NO"));
}

TEST_F(RdsEncoderLinkTest, AFaultThatLeavesTheLinkOpenIsToldOnce)
{
    start("udp://127.0.0.1:4001");
    settle();
    for (int i = 0; i < 3; ++i) {
        encoder->fault("the encoder refused a datagram");
        settle();
    }
    EXPECT_THAT(toldTexts(), ElementsAre(HasSubstr("connected"),
                                         kName + " (udp://127.0.0.1:4001): the encoder refused a datagram"));
}

TEST_F(RdsEncoderLinkTest, AnAddressItCannotUseIsToldAndNothingOpens)
{
    start("tcp://127.0.0.1");
    link->send("RT1=A\r\n");
    platform.loop.runFor(3 * RdsEncoderLink::kRetryMs);
    EXPECT_TRUE(encoder->opens.empty());
    ASSERT_THAT(told, SizeIs(1));
    EXPECT_FALSE(told[0].working);
    EXPECT_THAT(told[0].text, HasSubstr(kName + ": the encoder's address \"tcp://127.0.0.1\""));
}

TEST_F(RdsEncoderLinkTest, StopEndsTheLinkAndEveryRetry)
{
    start();
    encoder->refusal = "Connection refused";
    settle();
    link->stop();
    platform.loop.runFor(3 * RdsEncoderLink::kRetryMs);
    EXPECT_THAT(encoder->opens, SizeIs(1));
    EXPECT_THAT(told, SizeIs(1));
    EXPECT_FALSE(encoder->isOpen());
}

} // namespace
} // namespace tv
