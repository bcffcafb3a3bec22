#include "live365/live365.h"
#include "main_window/window_parts.h"

#include "fake_platform.h"
#include "log_recorder.h"
#include "temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kPort = 4365;

std::string requestLine(const std::string& request)
{
    return request.substr(0, request.find("\r\n"));
}

std::string reply(const std::string& body)
{
    return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body;
}

class Live365Test : public ::testing::Test {
protected:
    Live365Test()
    {
        platform.network.listen("127.0.0.1", kPort, service);
        platform.settings.values["365Host"] = "127.0.0.1:" + std::to_string(kPort);
        live365.Live365UserName = "station";
        live365.Live365Password = "secret";
    }

    // The service takes the song, then reports its listeners.
    void serviceAnswers(const std::string& submission, const std::string& status)
    {
        service.answer(reply(submission));
        service.answer(reply(status));
    }

    TempFolder folder;
    FakePlatform platform;
    WindowParts parts{platform.services, platform.windowDialogs, folder.path()};
    WindowContext& window = parts.window;
    HttpClient& http = parts.http;
    Live365& live365 = parts.live365;
    ScriptedPeer service;
    LogRecorder logged{window.log};
};

TEST_F(Live365Test, SubmitsTheSongThenShowsTheListenersAndThePeak)
{
    platform.settings.values["Peak365"] = "9";
    serviceAnswers("OK\r\n", "<Station><Current_listeners>12</Current_listeners></Station>");

    live365.Live365Update("Nora Vale - Harbour Lights");

    ASSERT_EQ(service.requests.size(), 2u);
    EXPECT_EQ(requestLine(service.requests[0]),
              "GET /cgi-bin/add_song.cgi?version=2&pass=secret&handle=station&title=Harbour%20Lights"
              "&artist=Nora%20Vale&album=Greatest%20Hits&seconds=300&fileName=Nora%20Vale-Harbour%20Lights HTTP/1.1");
    EXPECT_EQ(requestLine(service.requests[1]),
              "GET /cgi-bin/api_station_status.cgi?member_name=station&password=secret&action=listeners HTTP/1.1");
    for (const std::string& request : service.requests)
        EXPECT_NE(request.find("\r\nHost: 127.0.0.1:4365\r\nConnection: Keep -Alive\r\n"), std::string::npos);
    EXPECT_EQ(window.ui.Frame1.caption(), "Live365 [Peak: 12] Service has: 12 listeners.");
    EXPECT_EQ(platform.settings.values["Peak365"], "12");
    EXPECT_TRUE(logged.has("Attempting Live365 Update...."));
    EXPECT_TRUE(logged.has("Live365 Updated with:Nora Vale - Harbour Lights"));
    EXPECT_TRUE(logged.has("Retrieving Listener Stats from Live 365"));
    EXPECT_TRUE(logged.has("Receiving data from Live365 Server"));
}

struct QueryRow {
    const char* name;
    std::string song;
    std::string user;
    std::string password;
    std::string query; // of the song submission, after "add_song.cgi?"
};

void PrintTo(const QueryRow& row, std::ostream* out)
{
    *out << row.name;
}

class SubmissionQueryTest : public Live365Test, public ::testing::WithParamInterface<QueryRow> {};

TEST_P(SubmissionQueryTest, EncodesEveryValueInOnePass)
{
    const QueryRow& row = GetParam();
    live365.Live365UserName = row.user;
    live365.Live365Password = row.password;
    live365.Live365Update(row.song);
    ASSERT_FALSE(service.requests.empty());
    EXPECT_EQ(requestLine(service.requests[0]), "GET /cgi-bin/add_song.cgi?" + row.query + " HTTP/1.1");
}

INSTANTIATE_TEST_SUITE_P(
    Songs, SubmissionQueryTest,
    ::testing::Values(
        QueryRow{"NoSeparatorLeavesTheTitleEmpty", "Station Jingle", "u", "p",
                 "version=2&pass=p&handle=u&title=&artist=Station%20Jingle&album=Greatest%20Hits&seconds=300"
                 "&fileName=Station%20Jingle-"},
        QueryRow{"PartsAfterTheSecondAreIgnored", "A - B - C", "u", "p",
                 "version=2&pass=p&handle=u&title=B&artist=A&album=Greatest%20Hits&seconds=300&fileName=A-B"},
        QueryRow{"APasswordHoldingAPlaceholderStaysAsItIs", "A - B", "u", "&handle=username&artist=ArtistName",
                 "version=2&pass=%26handle%3Dusername%26artist%3DArtistName&handle=u&title=B&artist=A"
                 "&album=Greatest%20Hits&seconds=300&fileName=A-B"},
        QueryRow{"NoCredentialByteAddsAParameter", "A - B", "me&pass=x", " p w ",
                 "version=2&pass=%20p%20w%20&handle=me%26pass%3Dx&title=B&artist=A&album=Greatest%20Hits&seconds=300"
                 "&fileName=A-B"},
        QueryRow{"AccentsAsTheirBytes", "Caf\xC3\xA9 - Nuit", "u", "p",
                 "version=2&pass=p&handle=u&title=Nuit&artist=Caf%C3%A9&album=Greatest%20Hits&seconds=300"
                 "&fileName=Caf%C3%A9-Nuit"}),
    [](const ::testing::TestParamInfo<QueryRow>& info) { return std::string(info.param.name); });

struct AcceptRow {
    const char* name;
    std::string reply; // as it arrives, head and all
    bool accepted;
};

void PrintTo(const AcceptRow& row, std::ostream* out)
{
    *out << row.name;
}

class SubmissionReplyTest : public Live365Test, public ::testing::WithParamInterface<AcceptRow> {};

TEST_P(SubmissionReplyTest, IsAcceptedByALineSayingOk)
{
    service.answer(GetParam().reply);
    service.answer(reply("<Current_listeners>3</Current_listeners>"));
    live365.Live365Update("A - B");
    EXPECT_EQ(service.requests.size(), GetParam().accepted ? 2u : 1u);
    EXPECT_EQ(logged.has("Failed to update Live365. Check UserName/Password"), !GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Replies, SubmissionReplyTest,
                         ::testing::Values(AcceptRow{"OkLine", reply("OK\r\n"), true},
                                           AcceptRow{"OkInLowerCase", reply("Song added\r\nok\r\n"), true},
                                           AcceptRow{"OkAsTheLastLineWithoutItsEnd", reply("OK"), true},
                                           AcceptRow{"OkWithoutAnyLineEnd", "OK", false},
                                           AcceptRow{"NoReply", "", false},
                                           AcceptRow{"EmptyBody", reply(""), false},
                                           AcceptRow{"Refused", reply("Invalid login\r\n"), false},
                                           AcceptRow{"OkInsideALine", reply("NOT OK\r\n"), false}),
                         [](const ::testing::TestParamInfo<AcceptRow>& info) { return std::string(info.param.name); });

struct StatusRow {
    const char* name;
    std::string reply; // as it arrives, head and all
    std::string caption; // empty: the caption stays as it was
    std::string logged;  // a line the reply makes
};

void PrintTo(const StatusRow& row, std::ostream* out)
{
    *out << row.name;
}

class StatusReplyTest : public Live365Test, public ::testing::WithParamInterface<StatusRow> {};

TEST_P(StatusReplyTest, GivesTheListenersOrSaysWhatWentWrong)
{
    const StatusRow& row = GetParam();
    platform.settings.values["Peak365"] = "9";
    window.ui.Frame1.setCaption("Recent History");
    service.answer(reply("OK\r\n"));
    service.answer(row.reply);
    live365.Live365Update("A - B");
    EXPECT_EQ(window.ui.Frame1.caption(), row.caption.empty() ? "Recent History" : row.caption);
    EXPECT_EQ(platform.settings.values["Peak365"], "9");
    if (!row.logged.empty()) {
        EXPECT_TRUE(logged.has(row.logged)) << ::testing::PrintToString(logged.lines());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, StatusReplyTest,
    ::testing::Values(
        StatusRow{"NoReply", "", "", "12/12/2026 21:00:00 Live365 Problem!"},
        StatusRow{"Failed", reply("<Error>Failed</Error>"), "", "12/12/2026 21:00:00 Live365 Problem!"},
        StatusRow{"NoElement", reply("<Station/>"), "", "Failed to update Live365. Check UserName/Password"},
        StatusRow{"EmptyElement", reply("<Current_listeners></Current_listeners>"),
                  "Live365 [Peak: 9] Service has: 0 listeners.", ""},
        StatusRow{"TooManyToCount", reply("<Current_listeners>70000</Current_listeners>"),
                  "Live365 [Peak: 9] Service has: 0 listeners.", ""},
        StatusRow{"Negative", reply("<Current_listeners>-5</Current_listeners>"),
                  "Live365 [Peak: 9] Service has: 0 listeners.", ""},
        StatusRow{"DigitsThenLetters", reply("<current_LISTENERS>7abc</current_LISTENERS>"),
                  "Live365 [Peak: 9] Service has: 7 listeners.", ""}),
    [](const ::testing::TestParamInfo<StatusRow>& info) { return std::string(info.param.name); });

TEST_F(Live365Test, AMegabyteOfDigitsCostsNoMoreThanAFewPauses)
{
    serviceAnswers("OK\r\n", "<Current_listeners>" + std::string(1 << 20, '7'));
    const std::int64_t start = platform.clock.monotonicMs();
    live365.Live365Update("A - B");
    EXPECT_EQ(window.ui.Frame1.caption(), "Live365 [Peak: 0] Service has: 0 listeners.");
    EXPECT_LT(platform.clock.monotonicMs() - start, 1000);
}

TEST_F(Live365Test, ASecondCallDuringTheFirstReturnsAtOnce)
{
    serviceAnswers("OK\r\n", "<Current_listeners>3</Current_listeners>");
    platform.loop.post([this] { live365.Live365Update("Nested - Call"); }, 2);
    live365.Live365Update("A - B");
    EXPECT_EQ(service.requests.size(), 2u);
    EXPECT_FALSE(logged.has("Live365 Updated with:Nested - Call"));
}

TEST_F(Live365Test, TheCredentialsAreLoadedAndSavedTogether)
{
    platform.settings.values["365UserName"] = "stored user";
    platform.secrets.values["365PassWord"] = "stored pass";
    live365.LoadLive365Credentials();
    EXPECT_EQ(live365.Live365UserName, "stored user");
    EXPECT_EQ(live365.Live365Password, "stored pass");

    platform.dialogs.inputAnswers = {"new user"};
    window.ui.mnu365UserName.click();
    EXPECT_EQ(platform.settings.values["365UserName"], "new user");
    EXPECT_EQ(platform.secrets.values["365PassWord"], "stored pass");
    EXPECT_EQ(platform.settings.values.count("365PassWord"), 0u);
    ASSERT_EQ(platform.dialogs.inputs.size(), 1u);
    EXPECT_EQ(platform.dialogs.inputs[0].prompt, "Type your Live365 UserName");
    EXPECT_EQ(platform.dialogs.inputs[0].title, "Enter Live 365 UserName.");
    EXPECT_EQ(platform.dialogs.inputs[0].defaultAnswer, "stored user");
}

TEST_F(Live365Test, ThePasswordIsAskedForMaskedAndCancelClearsIt)
{
    platform.dialogs.inputAnswers = {"typed"};
    window.ui.mnu365Password.click();
    EXPECT_EQ(platform.secrets.values["365PassWord"], "typed");
    ASSERT_EQ(platform.dialogs.inputs.size(), 1u);
    EXPECT_TRUE(platform.dialogs.inputs[0].masked);
    EXPECT_EQ(platform.dialogs.inputs[0].prompt, "Type your Live365 Password");
    EXPECT_EQ(platform.dialogs.inputs[0].title, "Enter Live 365 Password");

    window.ui.mnu365Password.click(); // cancelled
    EXPECT_EQ(live365.Live365Password, "");
    EXPECT_EQ(platform.secrets.values["365PassWord"], "");
}

} // namespace
} // namespace tv::test
