#include "input/rivendell_pad_source.h"

#include "pad_service_stand_in.h"
#include "platform/qt/qt_devices.h"
#include "platform/qt/qt_event_loop.h"
#include "recording_sink.h"
#include "run_events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace tv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Updates as Rivendell's PAD service writes them: indented JSON, CR LF line ends, an empty line after each.
std::string recordedUpdate(int machine, const std::string& now)
{
    return "{\r\n"
           "    \"padUpdate\": {\r\n"
           "        \"dateTime\": \"2026-12-14T10:15:02\",\r\n"
           "        \"hostName\": \"onair1\",\r\n"
           "        \"shortHostName\": \"onair1\",\r\n"
           "        \"machine\": " +
           std::to_string(machine) +
           ",\r\n"
           "        \"onairFlag\": true,\r\n"
           "        \"mode\": \"automatic\",\r\n"
           "        \"service\": {\r\n"
           "            \"name\": \"Production\",\r\n"
           "            \"description\": \"Production Service\",\r\n"
           "            \"programCode\": \"\"\r\n"
           "        },\r\n"
           "        \"log\": {\r\n"
           "            \"name\": \"Production_2026_12_14\"\r\n"
           "        },\r\n"
           "        \"now\": " +
           now +
           ",\r\n"
           "        \"next\": null\r\n"
           "    }\r\n"
           "}\r\n"
           "\r\n";
}

const std::string kNow = "{\r\n"
                         "            \"startDateTime\": \"2026-12-14T10:15:00\",\r\n"
                         "            \"lineNumber\": 12,\r\n"
                         "            \"lineId\": 345,\r\n"
                         "            \"cartNumber\": 10022,\r\n"
                         "            \"cartType\": \"Audio\",\r\n"
                         "            \"cutNumber\": 1,\r\n"
                         "            \"length\": 215400,\r\n"
                         "            \"year\": 2007,\r\n"
                         "            \"groupName\": \"MUSIC\",\r\n"
                         "            \"title\": \"Paper Planes\",\r\n"
                         "            \"artist\": \"M.I.A.\",\r\n"
                         "            \"album\": \"Kala\",\r\n"
                         "            \"label\": \"XL\",\r\n"
                         "            \"isrc\": \"GBBKS0700507\"\r\n"
                         "        }";

class RivendellPadLoopbackTest : public ::testing::Test {
protected:
    void startSource()
    {
        source = std::make_unique<RivendellPadSource>(
            RivendellPadConfig{"127.0.0.1:" + std::to_string(service.port()), 1, true}, devices);
        source->start(sink);
    }
    bool runUntil(const std::function<bool()>& done) { return test::runEventsUntil(loop, done); }
    std::string where() const { return "Rivendell PAD service at 127.0.0.1:" + std::to_string(service.port()); }

    platform::qt::QtEventLoop loop;
    platform::qt::QtDevices devices;
    test::PadServiceStandIn service;
    test::RecordingSink sink;
    std::unique_ptr<RivendellPadSource> source;
};

TEST_F(RivendellPadLoopbackTest, FollowsTheChosenMachineAndTellsTheServiceClosing)
{
    const std::string song = recordedUpdate(1, kNow);
    service.greeting = {recordedUpdate(2, kNow), song.substr(0, 100), song.substr(100), recordedUpdate(1, "null")};
    startSource();
    ASSERT_TRUE(runUntil([&] { return sink.events.size() >= 3; }));
    EXPECT_THAT(sink.events, ElementsAre("state on: connected to " + where(),
                                         "song M.I.A. - Paper Planes [Production_2026_12_14/345]", "end"));
    const IncomingSong& heard = sink.songs.at(0);
    EXPECT_EQ(heard.album, "Kala");
    EXPECT_EQ(heard.category, "MUSIC");
    EXPECT_EQ(heard.lengthMs, 215400);

    service.client->disconnectFromHost();
    ASSERT_TRUE(runUntil([&] { return sink.events.size() == 4; }));
    EXPECT_EQ(sink.events[3],
              "state off: " + where() + ": the service closed the connection; retrying every 5 s");
}

TEST_F(RivendellPadLoopbackTest, DropsAServiceThatSendsAnUpdateWithoutEnd)
{
    service.greeting = {recordedUpdate(1, kNow), "{\"padUpdate\": \"" + std::string(10 * 1024 * 1024, 'x')};
    startSource();
    ASSERT_TRUE(runUntil([&] { return service.disconnections == 1; }));
    EXPECT_THAT(sink.events,
                ElementsAre("state on: connected to " + where(), HasSubstr("song M.I.A. - Paper Planes"),
                            "state off: " + where() + ": an update ran past 64 KB without its end; retrying every 5 s"));
}

TEST(RivendellPadLoopback, TellsARefusedConnection)
{
    platform::qt::QtEventLoop loop;
    platform::qt::QtDevices devices;
    int closedPort = 0;
    {
        const test::PadServiceStandIn gone;
        closedPort = gone.port();
    }
    test::RecordingSink sink;
    RivendellPadSource source({"127.0.0.1:" + std::to_string(closedPort), 1, true}, devices);
    source.start(sink);
    ASSERT_TRUE(test::runEventsUntil(loop, [&] { return !sink.events.empty(); }));
    EXPECT_THAT(sink.events, ElementsAre("state off: Rivendell PAD service at 127.0.0.1:" + std::to_string(closedPort) +
                                         ": Connection refused; retrying every 5 s"));
}

} // namespace
} // namespace tv
