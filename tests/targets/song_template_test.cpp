#include "targets/now_playing_files.h"
#include "targets/song_template.h"
#include "targets/webhooks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace tv {
namespace {

using ::testing::Contains;
using ::testing::Pair;

const SongValues kSong{"Simon & Garfunkel", "Say \"Hi\"\r\n\\ 100% caf\xC3\xA9", "Simon & Garfunkel - Say \"Hi\""};

struct ExpandRow {
    const char* name;
    std::string pattern;
    Escaping escaping;
    std::string result;
    std::string error;
};

class ExpandTemplate : public ::testing::TestWithParam<ExpandRow> {};

TEST_P(ExpandTemplate, ReplacesKnownMacrosEscapedForWhereTheyStand)
{
    const Expansion expansion = expandTemplate(GetParam().pattern, kSong, GetParam().escaping);
    EXPECT_EQ(expansion.result, GetParam().result);
    EXPECT_EQ(expansion.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExpandTemplate,
    ::testing::Values(
        ExpandRow{"Query", "https://h/np?a={artist}&t={title}", Escaping::Query,
                  "https://h/np?a=Simon%20%26%20Garfunkel&t=Say%20%22Hi%22%0D%0A%5C%20100%25%20caf%C3%A9", ""},
        ExpandRow{"Json", R"({"song":"{text}","title":"{title}"})", Escaping::Json,
                  R"({"song":"Simon & Garfunkel - Say \"Hi\"","title":"Say \"Hi\"\r\n\\ 100% café"})", ""},
        ExpandRow{"Form", "a={artist}&t={title}", Escaping::Form,
                  "a=Simon+%26+Garfunkel&t=Say+%22Hi%22%0D%0A%5C+100%25+caf%C3%A9", ""},
        ExpandRow{"OtherBracesAreText", "{ {} }{1}{\"x\"}{text", Escaping::Json, "", "an unclosed {text"},
        ExpandRow{"BracesWithoutLettersStay", "{ {} }{1}{\"x\"}", Escaping::Json, "{ {} }{1}{\"x\"}", ""},
        ExpandRow{"UnknownMacro", "https://h/?x={album}", Escaping::Query, "", "an unknown macro {album}"},
        ExpandRow{"CaseMatters", "{Artist}", Escaping::Query, "", "an unknown macro {Artist}"},
        ExpandRow{"Unclosed", "https://h/?x={title", Escaping::Query, "", "an unclosed {title"},
        ExpandRow{"NoMacros", "plain", Escaping::Form, "plain", ""}, ExpandRow{"Empty", "", Escaping::Json, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

WebhookSettings hook(const std::string& url, const std::string& method = "GET", const std::string& body = "",
                               const std::string& user = "")
{
    WebhookSettings webhook;
    webhook.on = true;
    webhook.url = url;
    webhook.method = method;
    webhook.body = body;
    webhook.user = user;
    return webhook;
}

struct WebhookRow {
    const char* name;
    WebhookSettings webhook;
    std::string error;
};

class WebhookRefusals : public ::testing::TestWithParam<WebhookRow> {};

TEST_P(WebhookRefusals, AreToldAndSendNothing)
{
    const Webhooks::Built built = Webhooks::buildRequest(GetParam().webhook, kSong);
    EXPECT_EQ(built.error, GetParam().error);
    EXPECT_TRUE(built.request.url.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WebhookRefusals,
    ::testing::Values(
        WebhookRow{"OtherScheme", hook("ftp://127.0.0.1/{title}"),
                   "only http and https addresses without blanks, braces or line ends are sent to"},
        WebhookRow{"LineEndInAddress", hook("http://127.0.0.1/x\r\nX-Evil: 1"),
                   "only http and https addresses without blanks, braces or line ends are sent to"},
        WebhookRow{"UnbalancedInAddress", hook("http://127.0.0.1/{title"), "its address holds an unclosed {title"},
        WebhookRow{"UnknownInAddress", hook("http://127.0.0.1/{song}"), "its address holds an unknown macro {song}"},
        WebhookRow{"UnknownInBody", hook("http://127.0.0.1/", "POST", "{\"a\":\"{album}\"}"),
                   "its body holds an unknown macro {album}"},
        WebhookRow{"ColonInUser", hook("http://127.0.0.1/", "GET", "", "a:b"),
                   "A user name holding \":\" cannot log in"},
        WebhookRow{"OtherMethod", hook("http://127.0.0.1/", "DELETE"), "its method is neither GET nor POST"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WebhookRequest, PostsAJsonOrAFormBodyWithItsTypeAndLogin)
{
    WebhookSettings webhook = hook("https://127.0.0.1:9/np/{artist}", "POST", R"({"now":"{text}"})", "station");
    webhook.password = "pw";
    Webhooks::Built built = Webhooks::buildRequest(webhook, kSong);
    ASSERT_EQ(built.error, "");
    EXPECT_EQ(built.request.url, "https://127.0.0.1:9/np/Simon%20%26%20Garfunkel");
    EXPECT_EQ(built.request.method, "POST");
    EXPECT_EQ(built.request.body, R"({"now":"Simon & Garfunkel - Say \"Hi\""})");
    EXPECT_THAT(built.request.headers, Contains(Pair("Content-Type", "application/json; charset=utf-8")));
    EXPECT_EQ(built.request.user, "station");
    EXPECT_EQ(built.request.password, "pw");

    webhook.bodyType = "form";
    webhook.body = "now={text}";
    built = Webhooks::buildRequest(webhook, kSong);
    EXPECT_EQ(built.request.body, "now=Simon+%26+Garfunkel+-+Say+%22Hi%22");
    EXPECT_THAT(built.request.headers, Contains(Pair("Content-Type", "application/x-www-form-urlencoded")));

    webhook.method = "GET";
    built = Webhooks::buildRequest(webhook, kSong);
    EXPECT_EQ(built.request.method, "GET");
    EXPECT_EQ(built.request.body, "");
}

TEST(NowPlayingJson, HoldsTheSongItsStartTheRecentItemsAndTheAlbumArt)
{
    NowPlaying playing{kSong, "2026-12-13T03:45:10", {"A - One", "B - Two"}, std::nullopt};
    nlohmann::json json = nlohmann::json::parse(nowPlayingJson(playing));
    EXPECT_EQ(json["artist"], kSong.artist);
    EXPECT_EQ(json["title"], kSong.title);
    EXPECT_EQ(json["text"], kSong.text);
    EXPECT_EQ(json["started"], "2026-12-13T03:45:10");
    EXPECT_EQ(json["recent"], nlohmann::json::array({"A - One", "B - Two"}));
    EXPECT_FALSE(json.contains("albumArt"));

    playing.albumArt = AlbumArtValues{"https://i/s.jpg", "https://i/m.jpg", "https://i/l.jpg", "https://shop/a"};
    json = nlohmann::json::parse(nowPlayingJson(playing));
    EXPECT_EQ(json["albumArt"]["small"], "https://i/s.jpg");
    EXPECT_EQ(json["albumArt"]["medium"], "https://i/m.jpg");
    EXPECT_EQ(json["albumArt"]["large"], "https://i/l.jpg");
    EXPECT_EQ(json["albumArt"]["link"], "https://shop/a");

    playing.song.title = "broken \xE9 byte";
    EXPECT_NO_THROW(nlohmann::json::parse(nowPlayingJson(playing)));
}

} // namespace
} // namespace tv
