#include "input/http_push_source.h"

#include "fake_http_listener.h"
#include "recording_song_sink.h"
#include "net/http_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tv {
namespace {

using platform::HttpAnswer;
using ::testing::HasSubstr;

constexpr char kToken[] = "s3cret-token";

using RecordingSink = test::RecordingSongSink;

platform::HttpRequest get(std::string path, std::vector<std::pair<std::string, std::string>> query,
                std::vector<std::pair<std::string, std::string>> headers = {})
{
    return {"GET", std::move(path), std::move(query), std::move(headers), {}, "127.0.0.1"};
}

platform::HttpRequest post(std::string body, std::string contentType = "application/json",
                 std::vector<std::pair<std::string, std::string>> headers = {{"Authorization", "Bearer s3cret-token"}})
{
    headers.emplace_back("Content-Type", std::move(contentType));
    return {"POST", "/api/input", {}, std::move(headers), std::move(body), "127.0.0.1"};
}

std::pair<std::string, std::string> sourceLogin(const std::string& password)
{
    return {"authorization", basicAuthorization("source", password)};
}

struct PushRow {
    std::string name;
    platform::HttpRequest request;
    int status;
    std::optional<IncomingSong> delivered; // nothing: no song reaches the sink
    std::string inBody{};
};

void PrintTo(const PushRow& row, std::ostream* out)
{
    *out << row.name;
}

class PushRoutes : public ::testing::TestWithParam<PushRow> {
protected:
    test::FakeHttpListener listener;
    HttpServer server{listener, {"127.0.0.1:8745", kToken, 30}};
    HttpPushSource source{server};
    RecordingSink sink;
};

TEST_P(PushRoutes, AnswerAndDeliverAsThePlayoutExpects)
{
    const PushRow& row = GetParam();
    source.start(sink);
    const HttpAnswer answer = listener.request(row.request);
    EXPECT_EQ(answer.status, row.status) << answer.body;
    EXPECT_THAT(answer.body, HasSubstr(row.inBody));
    if (!row.delivered) {
        EXPECT_TRUE(sink.songs.empty());
        return;
    }
    ASSERT_EQ(sink.songs.size(), 1U);
    const IncomingSong& song = sink.songs.front();
    EXPECT_EQ(song.artist, row.delivered->artist);
    EXPECT_EQ(song.title, row.delivered->title);
    EXPECT_EQ(song.album, row.delivered->album);
    EXPECT_EQ(song.category, row.delivered->category);
    EXPECT_EQ(song.isrc, row.delivered->isrc);
    EXPECT_EQ(song.lengthMs, row.delivered->lengthMs);
}

const std::string kIcecastSuccess = "<?xml version=\"1.0\"?>\n<iceresponse><message>Metadata update successful</message>"
                                    "<return>1</return></iceresponse>\n";

INSTANTIATE_TEST_SUITE_P(
    Requests, PushRoutes,
    ::testing::Values(
        PushRow{"json_every_field",
                post(R"({"artist":"Abba","title":"Waterloo","album":"Gold","duration":171.5,"category":"MUS/70s",)"
                     R"("isrc":"SEAYD7401010","extra":[1,2]})"),
                204,
                IncomingSong{"Abba", "Waterloo", "Gold", "", "SEAYD7401010", "MUS/70s", 171500}},
        PushRow{"json_duration_as_text", post(R"({"title":"Waterloo","duration":"180"})"), 204,
                IncomingSong{"", "Waterloo", "", "", "", "", 180000}},
        PushRow{"json_utf8_kept", post("{\"artist\":\"Bj\xC3\xB6rk\",\"title\":\"J\xC3\xB3ga\"}"), 204,
                IncomingSong{"Bj\xC3\xB6rk", "J\xC3\xB3ga"}},
        PushRow{"json_without_title", post(R"({"artist":"Abba"})"), 400, std::nullopt, "no title"},
        PushRow{"json_blank_title", post(R"({"artist":"Abba","title":"  "})"), 400, std::nullopt, "no title"},
        PushRow{"not_json", post("artist=Abba&title=Waterloo"), 400, std::nullopt, "not a JSON object"},
        PushRow{"json_array", post(R"([{"title":"Waterloo"}])"), 400, std::nullopt, "not a JSON object"},
        PushRow{"json_latin1_bytes", post("{\"title\":\"Caf\xE9\"}"), 400, std::nullopt, "not UTF-8"},
        PushRow{"json_escaped_nul", post(R"({"title":"Water\u0000loo"})"), 400, std::nullopt, "NUL"},
        PushRow{"json_bad_duration", post(R"({"title":"Waterloo","duration":"soon"})"), 400, std::nullopt,
                "duration"},
        PushRow{"json_negative_duration", post(R"({"title":"Waterloo","duration":-3})"), 400, std::nullopt,
                "duration"},
        PushRow{"form_fields", post("artist=Abba&title=Dancing+Queen&duration=230&album=%C3%85rrival",
                                    "application/x-www-form-urlencoded; charset=utf-8"),
                204, IncomingSong{"Abba", "Dancing Queen", "\xC3\x85rrival", "", "", "", 230000}},
        PushRow{"form_invalid_utf8", post("title=Caf%E9", "application/x-www-form-urlencoded"), 400, std::nullopt,
                "not UTF-8"},
        PushRow{"form_nul", post("title=A%00B", "application/x-www-form-urlencoded"), 400, std::nullopt, "NUL"},
        PushRow{"get_with_query_token",
                get("/api/input", {{"artist", "Abba"}, {"title", "SOS"}, {"token", kToken}}), 204,
                IncomingSong{"Abba", "SOS"}},
        PushRow{"get_with_bearer", get("/api/input", {{"title", "SOS"}}, {{"authorization", "bearer s3cret-token"}}),
                204, IncomingSong{"", "SOS"}},
        PushRow{"get_without_token", get("/api/input", {{"title", "SOS"}}), 401, std::nullopt},
        PushRow{"get_wrong_token", get("/api/input", {{"title", "SOS"}, {"token", "s3cret-tokeN"}}), 401,
                std::nullopt},
        PushRow{"get_token_prefix", get("/api/input", {{"title", "SOS"}, {"token", "s3cret"}}), 401, std::nullopt},
        PushRow{"post_without_token", post(R"({"title":"SOS"})", "application/json", {}), 401, std::nullopt},
        PushRow{"put_not_allowed", platform::HttpRequest{"PUT", "/api/input", {}, {}, {}, "127.0.0.1"}, 405, std::nullopt},
        PushRow{"unknown_path", get("/api/other", {{"title", "SOS"}, {"token", kToken}}), 404, std::nullopt},
        PushRow{"icecast_metadata",
                get("/admin/metadata", {{"mode", "updinfo"}, {"mount", "/live"}, {"song", "Abba - Waterloo - Live"}},
                    {sourceLogin(kToken)}),
                200, IncomingSong{"Abba", "Waterloo - Live"}, kIcecastSuccess},
        PushRow{"icecast_title_alone",
                get("/admin/metadata", {{"mode", "updinfo"}, {"mount", "/live"}, {"song", "Station jingle"}},
                    {sourceLogin(kToken)}),
                200, IncomingSong{"", "Station jingle"}},
        PushRow{"icecast_latin1",
                get("/admin/metadata",
                    {{"mode", "updinfo"}, {"mount", "/live"}, {"song", "Caf\xE9 - \x80 5"}, {"charset", "ISO-8859-1"}},
                    {sourceLogin(kToken)}),
                200, IncomingSong{"Caf\xC3\xA9", "\xE2\x82\xAC 5"}},
        PushRow{"icecast_latin1_that_looks_like_utf8",
                get("/admin/metadata", {{"mode", "updinfo"}, {"song", "\xC3\xA9"}, {"charset", "latin1"}},
                    {sourceLogin(kToken)}),
                200, IncomingSong{"", "\xC3\x83\xC2\xA9"}},
        PushRow{"icecast_declared_utf8_invalid",
                get("/admin/metadata", {{"mode", "updinfo"}, {"song", "Caf\xE9"}, {"charset", "UTF-8"}},
                    {sourceLogin(kToken)}),
                400, std::nullopt, "not UTF-8"},
        PushRow{"icecast_unknown_charset",
                get("/admin/metadata", {{"mode", "updinfo"}, {"song", "A - B"}, {"charset", "Shift_JIS"}},
                    {sourceLogin(kToken)}),
                400, std::nullopt, "charset"},
        PushRow{"icecast_wrong_password",
                get("/admin/metadata", {{"mode", "updinfo"}, {"song", "A - B"}}, {sourceLogin("guess")}), 401,
                std::nullopt, "You need to authenticate"},
        PushRow{"icecast_other_user",
                get("/admin/metadata", {{"mode", "updinfo"}, {"song", "A - B"}},
                    {{"Authorization", basicAuthorization("admin", kToken)}}),
                401, std::nullopt},
        PushRow{"icecast_no_song", get("/admin/metadata", {{"mode", "updinfo"}}, {sourceLogin(kToken)}), 400,
                std::nullopt, "Missing parameter"},
        PushRow{"icecast_other_mode", get("/admin/metadata", {{"mode", "stats"}, {"song", "A - B"}}, {sourceLogin(kToken)}),
                400, std::nullopt},
        PushRow{"icecast_post", platform::HttpRequest{"POST", "/admin/metadata", {}, {sourceLogin(kToken)}, {}, "127.0.0.1"}, 405,
                std::nullopt},
        PushRow{"shoutcast_form", get("/admin.cgi", {{"pass", kToken}, {"mode", "updinfo"}, {"song", "Abba - SOS"}}),
                200, IncomingSong{"Abba", "SOS"}, "Metadata update successful"},
        PushRow{"shoutcast_latin1_without_charset",
                get("/admin.cgi", {{"pass", kToken}, {"mode", "updinfo"}, {"song", "Caf\xE9 - Cr\xE8me"}}), 200,
                IncomingSong{"Caf\xC3\xA9", "Cr\xC3\xA8me"}},
        PushRow{"shoutcast_nul", get("/admin.cgi", {{"pass", kToken}, {"mode", "updinfo"}, {"song", std::string("A\0B", 3)}}),
                400, std::nullopt, "NUL"},
        PushRow{"shoutcast_wrong_pass", get("/admin.cgi", {{"pass", "nope"}, {"mode", "updinfo"}, {"song", "A - B"}}),
                401, std::nullopt}),
    [](const ::testing::TestParamInfo<PushRow>& info) { return info.param.name; });

// Without a token the server listens on loopback only; a request from elsewhere is still refused.
TEST(PushWithoutToken, TakesThisMachinesPushesWithoutAToken)
{
    test::FakeHttpListener listener;
    HttpServer server{listener, {"127.0.0.1:8745", "", 30}};
    HttpPushSource source{server};
    RecordingSink sink;
    source.start(sink);

    EXPECT_EQ(listener.request(get("/api/input", {{"title", "SOS"}})).status, 204);
    EXPECT_EQ(listener.request(get("/admin.cgi", {{"mode", "updinfo"}, {"song", "A - B"}})).status, 200);
    platform::HttpRequest fromElsewhere = get("/api/input", {{"title", "SOS"}});
    fromElsewhere.peerAddress = "127.0.0.2";
    EXPECT_EQ(listener.request(fromElsewhere).status, 204);
    fromElsewhere.peerAddress = "192.0.2.7";
    EXPECT_EQ(listener.request(fromElsewhere).status, 401);
    EXPECT_EQ(sink.songs.size(), 3U);
}

// Each push reaches the sink at once, in order: nothing is queued or dropped on the way.
TEST(PushBurst, EveryPushReachesTheSinkAtOnce)
{
    test::FakeHttpListener listener;
    HttpServer server{listener, {"127.0.0.1:8745", kToken, 30}};
    HttpPushSource source{server};
    RecordingSink sink;
    source.start(sink);
    const std::string longTitle(10 * 1024, 'x');
    for (int i = 0; i < 1000; ++i) {
        const std::string title = std::to_string(i) + longTitle;
        ASSERT_EQ(listener.request(post("{\"title\":\"" + title + "\"}")).status, 204);
        ASSERT_EQ(sink.songs.size(), static_cast<std::size_t>(i + 1));
        ASSERT_EQ(sink.songs.back().title, title);
    }
}

struct ListenRow {
    std::string name;
    std::string address;
    std::string token;
    SourceState state;
    std::string listenedOn; // empty: it must not listen
};

void PrintTo(const ListenRow& row, std::ostream* out)
{
    *out << row.name;
}

class PushListening : public ::testing::TestWithParam<ListenRow> {};

TEST_P(PushListening, ListensOnlyWhereItMayAndSaysWhy)
{
    const ListenRow& row = GetParam();
    test::FakeHttpListener listener;
    listener.refused.insert("127.0.0.1:8000");
    HttpServer server{listener, {row.address, row.token, 7}};
    HttpPushSource source{server};
    RecordingSink sink;
    source.start(sink);
    EXPECT_EQ(listener.listenedOn, row.listenedOn);
    ASSERT_EQ(sink.states.size(), 1U);
    EXPECT_EQ(sink.states.front(), row.state);
    if (!row.listenedOn.empty()) {
        EXPECT_EQ(listener.timeOut, 7);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, PushListening,
    ::testing::Values(
        ListenRow{"loopback_without_token", "127.0.0.1:8745", "", {true, "listening on 127.0.0.1:8745"},
                  "127.0.0.1:8745"},
        ListenRow{"ipv6_loopback", "[::1]:9000", "", {true, "listening on [::1]:9000"}, "::1:9000"},
        ListenRow{"default_port", "localhost", "", {true, "listening on localhost:8745"}, "localhost:8745"},
        ListenRow{"everywhere_with_token", "0.0.0.0:8745", kToken, {true, "listening on 0.0.0.0:8745"},
                  "0.0.0.0:8745"},
        ListenRow{"everywhere_without_token",
                  "0.0.0.0:8745",
                  "",
                  {false, "not listening on 0.0.0.0:8745: \"InputToken\" is empty, so only a loopback address "
                          "(127.0.0.1, ::1) is served"},
                  ""},
        ListenRow{"another_host_without_token",
                  "192.0.2.1:8745",
                  "",
                  {false, "not listening on 192.0.2.1:8745: \"InputToken\" is empty, so only a loopback address "
                          "(127.0.0.1, ::1) is served"},
                  ""},
        ListenRow{"address_in_use",
                  "127.0.0.1:8000",
                  kToken,
                  {false, "not listening on 127.0.0.1:8000: The bound address is already in use"},
                  ""},
        ListenRow{"not_host_and_port", "127.0.0.1:http", kToken,
                  {false, "not listening: \"ListenAddress\" 127.0.0.1:http is not host:port"}, ""}),
    [](const ::testing::TestParamInfo<ListenRow>& info) { return info.param.name; });

} // namespace
} // namespace tv
