#include "input/rivendell_pad_source.h"

#include "fake_platform.h"
#include "pad_service_peer.h"
#include "recording_sink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test::PadService;
using test::RecordingSink;
using test::padUpdate;

constexpr int kPort = RivendellPadSource::kDefaultPort;
const std::string kService = "Rivendell PAD service at 127.0.0.1:34289";
const std::string kConnected = "state on: connected to " + kService;

std::string song(const std::string& artist, const std::string& title, int line)
{
    return R"({"artist": ")" + artist + R"(", "title": ")" + title + R"(", "lineId": )" + std::to_string(line) + "}";
}

class RivendellPadSourceTest : public ::testing::Test {
protected:
    void startSource(RivendellPadConfig config = {})
    {
        source = std::make_unique<RivendellPadSource>(std::move(config), platform);
        source->start(sink);
    }
    void serve() { platform.network.listen("127.0.0.1", kPort, service); }
    bool connected()
    {
        return platform.loop.runUntil([&] { return service.connection != nullptr; }, 100);
    }
    void send(const std::string& bytes)
    {
        service.connection->peerSend(bytes);
        platform.loop.runFor(10);
    }

    test::FakePlatform platform;
    PadService service;
    RecordingSink sink;
    std::unique_ptr<RivendellPadSource> source;
};

TEST_F(RivendellPadSourceTest, RetriesARefusedConnectionEveryFiveSecondsAndTellsItOnce)
{
    startSource();
    platform.loop.runFor(10);
    EXPECT_EQ(platform.network.connectsTo(kPort), 1);
    platform.loop.runFor(RivendellPadSource::kRetryMs - 20);
    EXPECT_EQ(platform.network.connectsTo(kPort), 1);
    platform.loop.runFor(20);
    EXPECT_EQ(platform.network.connectsTo(kPort), 2);
    platform.loop.runFor(4 * RivendellPadSource::kRetryMs);
    EXPECT_EQ(platform.network.connectsTo(kPort), 6);

    serve();
    platform.loop.runFor(RivendellPadSource::kRetryMs);
    ASSERT_NE(service.connection, nullptr);
    EXPECT_THAT(sink.events,
                ElementsAre("state off: " + kService + ": Connection is forcefully rejected; retrying every 5 s",
                            kConnected));
    EXPECT_EQ(service.heard, "");
}

TEST_F(RivendellPadSourceTest, HandsOverWhatTheChosenMachinePlaysInTheOrderItCame)
{
    serve();
    startSource({"127.0.0.1", 2, true});
    ASSERT_TRUE(connected());
    send(padUpdate(1, song("Other", "Machine", 1)) + padUpdate(2, song("A", "One", 7)) + padUpdate(2, "null") +
         padUpdate(2, song("B", "Two", 8)).substr(0, 40));
    send(padUpdate(2, song("B", "Two", 8)).substr(40));
    EXPECT_THAT(sink.events, ElementsAre(kConnected, "song A - One [MAIN/7]", "end", "song B - Two [MAIN/8]"));
}

TEST_F(RivendellPadSourceTest, WaitsOnASilentServiceWithoutReconnecting)
{
    serve();
    startSource();
    ASSERT_TRUE(connected());
    platform.loop.runFor(10 * 60 * 1000);
    EXPECT_EQ(platform.network.connectsTo(kPort), 1);
    EXPECT_THAT(sink.events, ElementsAre(kConnected));
}

TEST_F(RivendellPadSourceTest, ReconnectsAfterTheServiceClosesOrFails)
{
    serve();
    startSource();
    ASSERT_TRUE(connected());
    service.connection->peerClose();
    platform.loop.runFor(RivendellPadSource::kRetryMs - 10);
    EXPECT_EQ(platform.network.connectsTo(kPort), 1);
    ASSERT_TRUE(connected());
    EXPECT_EQ(platform.network.connectsTo(kPort), 2);
    service.connection->peerError(10054, "Connection reset by peer");
    platform.loop.runFor(RivendellPadSource::kRetryMs + 10);
    EXPECT_EQ(platform.network.connectsTo(kPort), 3);
    send(padUpdate(1, song("A", "One", 1)));
    EXPECT_THAT(sink.events,
        ElementsAre(kConnected, "state off: " + kService + ": the service closed the connection; retrying every 5 s",
            kConnected, "state off: " + kService + ": connection lost: Connection reset by peer; retrying every 5 s",
            kConnected, "song A - One [MAIN/1]"));
}

TEST_F(RivendellPadSourceTest, DropsAConnectionWhoseUpdateNeverEndsAndStartsAfresh)
{
    serve();
    startSource();
    ASSERT_TRUE(connected());
    test::FakeSocket* first = service.connection;
    send(padUpdate(1, song("A", "One", 1)) + "{\"padUpdate\": \"" + std::string(10 * 1024 * 1024, 'x'));
    EXPECT_EQ(first->state(), platform::SocketClosed);
    platform.loop.runFor(RivendellPadSource::kRetryMs + 10);
    ASSERT_NE(service.connection, nullptr);
    // Nothing of the old connection's unfinished update is joined to the new one's.
    send(padUpdate(1, song("B", "Two", 2)));
    EXPECT_THAT(sink.events,
                ElementsAre(kConnected, "song A - One [MAIN/1]",
                            "state off: " + kService + ": an update ran past 64 KB without its end; retrying every 5 s",
                            kConnected, "song B - Two [MAIN/2]"));
}

TEST_F(RivendellPadSourceTest, TellsUpdatesThatAreNoJsonOnceUntilAGoodOneComes)
{
    serve();
    startSource();
    ASSERT_TRUE(connected());
    send("hello\r\n\r\n<xml/>\r\n\r\n");
    send("still not json\r\n\r\n");
    send(padUpdate(1, song("A", "One", 1)));
    ASSERT_EQ(sink.events.size(), 4U);
    EXPECT_EQ(sink.events[0], kConnected);
    EXPECT_THAT(sink.events[1], HasSubstr("no PAD update in JSON"));
    EXPECT_EQ(sink.events[2], kConnected);
    EXPECT_EQ(sink.events[3], "song A - One [MAIN/1]");
}

TEST_F(RivendellPadSourceTest, TakesTheDefaultPortOrAddressAndRefusesAnAddressItCannotUse)
{
    serve();
    startSource({" 127.0.0.1 ", 1, true});
    EXPECT_TRUE(connected());
    RecordingSink blankSink;
    RivendellPadSource blank({" ", 1, true}, platform);
    blank.start(blankSink);
    platform.loop.runFor(10);
    EXPECT_THAT(blankSink.events, ElementsAre(kConnected));
    EXPECT_EQ(platform.network.connectsTo(kPort), 2);

    for (const std::string address : {"127.0.0.1:99999", "127.0.0.1:port", ":34289"}) {
        RecordingSink faults;
        RivendellPadSource wrong({address, 1, true}, platform);
        wrong.start(faults);
        platform.loop.runFor(RivendellPadSource::kRetryMs * 2);
        EXPECT_EQ(platform.network.connectsTo(kPort), 2) << address;
        ASSERT_EQ(faults.events.size(), 1U) << address;
        EXPECT_THAT(faults.events[0], HasSubstr("is no host or host:port")) << address;
    }
}

} // namespace
} // namespace tv
