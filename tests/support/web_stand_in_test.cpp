// The web stand-in's answers that other tests rely on: the catalogue and the
// services' shapes described at the top of web_stand_in.py.
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_web_client.h"

#include "run_events.h"
#include "web_stand_in.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace tv::test {
namespace {

using ::testing::HasSubstr;

constexpr const char* kHaloQuery =
    "/ws/2/recording?query=recording%3A%22Halo%22%20AND%20artist%3A%22Beyonc%C3%A9%22&fmt=json&limit=5";
constexpr const char* kHaloSearch = "/search?term=Beyonc%C3%A9+Halo&entity=song&limit=5";

class WebStandInAnswers : public ::testing::Test {
protected:
    platform::WebReply get(const std::string& target)
    {
        std::optional<platform::WebReply> told;
        platform::WebRequest request;
        request.url = server.httpUrl(target);
        client.start(request, [&](platform::WebReply reply) { told = std::move(reply); });
        platform::qt::QtEventLoop loop;
        EXPECT_TRUE(runEventsUntil(loop, [&] { return told.has_value(); }));
        return told.value_or(platform::WebReply{});
    }

    WebStandIn server;
    platform::qt::QtWebClient client;
};

struct JsonRow {
    std::string name;
    std::string target;
    std::string pointer; // RFC 6901
    std::string value;   // as JSON
};

void PrintTo(const JsonRow& row, std::ostream* out)
{
    *out << row.name;
}

class JsonAnswer : public WebStandInAnswers, public ::testing::WithParamInterface<JsonRow> {};

TEST_P(JsonAnswer, HoldsTheCataloguesValue)
{
    const platform::WebReply reply = get(GetParam().target);
    ASSERT_EQ(reply.status, 200) << reply.error;
    const auto answer = nlohmann::json::parse(reply.body);
    EXPECT_EQ(answer.at(nlohmann::json::json_pointer(GetParam().pointer)), nlohmann::json::parse(GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, JsonAnswer,
    ::testing::Values(
        JsonRow{"ITunesBestMatchFirst", kHaloSearch, "/results/0/artistName", R"("Beyoncé")"},
        JsonRow{"ITunesDecoySecond", kHaloSearch, "/results/1/artistName", R"("Depeche Mode")"},
        JsonRow{"ITunesLimit", "/search?term=Halo&entity=song&limit=1", "/resultCount", "1"},
        JsonRow{"ITunesAccentsKept", "/search?term=Beyonce&entity=song&limit=5", "/resultCount", "0"},
        JsonRow{"ITunesArtwork", "/search?term=Sigur+R%C3%B3s+Hopp%C3%ADpolla&entity=song", "/results/0/artworkUrl100",
                R"("https://is1-ssl.mzstatic.com/image/thumb/Music/v4/02/takk/100x100bb.jpg")"},
        JsonRow{"MusicBrainzBestScore", kHaloQuery, "/recordings/0/score", "100"},
        JsonRow{"MusicBrainzFirstReleaseHasNoArt", kHaloQuery, "/recordings/0/releases/0/id",
                R"("0f3e2a10-5b6c-4d7e-8f90-a1b2c3d4e501")"},
        JsonRow{"MusicBrainzDecoyScoresLower", kHaloQuery, "/recordings/1/score", "50"},
        JsonRow{"CoverArtFront", "/release/0f3e2a10-5b6c-4d7e-8f90-a1b2c3d4e502", "/images/0/image",
                R"("https://coverartarchive.org/release/0f3e2a10-5b6c-4d7e-8f90-a1b2c3d4e502/1001.jpg")"}),
    [](const auto& info) { return info.param.name; });

struct StatusRow {
    std::string name;
    std::string target;
    int status;
    std::string body; // a part of it
};

void PrintTo(const StatusRow& row, std::ostream* out)
{
    *out << row.name;
}

class StatusAnswer : public WebStandInAnswers, public ::testing::WithParamInterface<StatusRow> {};

TEST_P(StatusAnswer, HasItsStatusAndBody)
{
    const platform::WebReply reply = get(GetParam().target);
    EXPECT_EQ(reply.status, GetParam().status) << reply.error;
    EXPECT_THAT(reply.body, HasSubstr(GetParam().body));
}

INSTANTIATE_TEST_SUITE_P(
    Services, StatusAnswer,
    ::testing::Values(
        StatusRow{"CoverArtMissing", "/release/0f3e2a10-5b6c-4d7e-8f90-a1b2c3d4e501", 404, "No cover art found"},
        StatusRow{"TuneInTaken", "/Playing.ashx?partnerId=p&partnerKey=k&id=s1&title=Halo&artist=Beyonc%C3%A9", 200,
                  "<status>200</status>"},
        StatusRow{"TuneInWrongKey", "/Playing.ashx?partnerId=p&partnerKey=wrong&id=s1&title=Halo&artist=x", 403,
                  "<status>403</status>"},
        StatusRow{"Webhook", "/hook/now-playing?song=x", 200, "ok"}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace tv::test
