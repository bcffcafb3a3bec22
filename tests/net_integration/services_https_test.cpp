// Today's web services over real loopback HTTPS: the album-art lookups, the
// station directory and a webhook, with the certificates really checked.
#include "album_art/amazon_lookup.h"
#include "main_window/window_parts.h"
#include "net/web_fetch.h"
#include "qt_net_window.h"
#include "targets/song_targets.h"
#include "test_authority.h"
#include "web_stand_in.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace tv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class ServicesHttpsTest : public ::testing::Test, public QtNetWindow {
protected:
    static void SetUpTestSuite() { authority = new TestAuthority(); }
    static void TearDownTestSuite()
    {
        delete authority;
        authority = nullptr;
    }

    ServicesHttpsTest() { settings.values["ExtraCaFile"] = authority->caFile().string(); }

    // A stand-in in `mode` with `certificate`; every service host set to it.
    WebStandIn& serve(const std::string& mode = "answer",
                      const ServerCertificate& (TestAuthority::*certificate)() const = &TestAuthority::good)
    {
        WebStandIn::Options options;
        options.mode = mode;
        options.tls = (authority->*certificate)();
        options.retryAfter = 90;
        standIn = std::make_unique<WebStandIn>(options);
        const std::string host = "127.0.0.1:" + std::to_string(standIn->port());
        for (const char* setting : {"ITunesHost", "MusicBrainzHost", "CoverArtHost", "TuneInHost"})
            settings.values[setting] = host;
        return *standIn;
    }
    std::string lookUp(const std::string& provider, const std::string& artist, const std::string& title)
    {
        settings.values["AlbumArtProvider"] = provider;
        lookup.beginRun();
        return lookup.GetAmazonInfo(artist, title, false, values.ClickLinkInfo, values.BiggerImageURL,
                                    values.BiggestImageURL);
    }
    std::vector<std::string> targets() const
    {
        std::vector<std::string> seen;
        for (const RecordedRequest& request : standIn->requests())
            seen.push_back(request.target);
        return seen;
    }

    static inline TestAuthority* authority = nullptr;
    WebFetch& web = parts.web;
    AmazonLookup& lookup = parts.lookup;
    SongTargets& songTargets = parts.targets;
    std::unique_ptr<WebStandIn> standIn;
    cAmazonInfo values;
};

TEST_F(ServicesHttpsTest, ItunesFindsASongWrittenInWindows1252)
{
    serve();
    const std::string small = lookUp("itunes", "Beyonc\xE9", "Halo");

    EXPECT_THAT(small, AllOf(StartsWith("https://"), HasSubstr("100x100")));
    EXPECT_THAT(values.BiggestImageURL, HasSubstr("600x600"));
    EXPECT_THAT(values.ClickLinkInfo, StartsWith("https://music.apple.com/"));
    ASSERT_EQ(standIn->requests().size(), 1u);
    EXPECT_EQ(standIn->requests()[0].scheme, "https");
    EXPECT_THAT(standIn->requests()[0].header("User-Agent"), StartsWith("Trackvane/"));
}

TEST_F(ServicesHttpsTest, MusicBrainzPassesOverAReleaseWithoutArt)
{
    serve();
    settings.values["MusicBrainzContact"] = "ops@station.example";
    const std::string small = lookUp("musicbrainz", "Beyonc\xC3\xA9", "Halo");

    const std::string release = "/release/0f3e2a10-5b6c-4d7e-8f90-a1b2c3d4e502";
    EXPECT_EQ(small, "https://127.0.0.1:" + std::to_string(standIn->port()) + release + "/front-250");
    EXPECT_THAT(values.ClickLinkInfo, HasSubstr(release));
    EXPECT_THAT(targets(), ElementsAre(StartsWith("/ws/2/recording?query=recording%3A%22Halo%22"),
                                       "/release/0f3e2a10-5b6c-4d7e-8f90-a1b2c3d4e501", release,
                                       "/ws/2" + release + "?inc=labels&fmt=json"));
    const cAmazonInfo& found = lookup.AmazonLookups.back();
    EXPECT_EQ(found.facts.album, "I Am... Sasha Fierce");
    EXPECT_EQ(found.facts.label, "Stand-in Records");
    EXPECT_EQ(found.facts.isrc, "QZTV12600001");
    EXPECT_EQ(standIn->requests()[0].header("User-Agent"),
              std::string("Trackvane/") + TRACKVANE_VERSION + " ( ops@station.example )");
}

struct RefusalRow {
    const char* name;
    const ServerCertificate& (TestAuthority::*certificate)() const;
    bool trustOurAuthority;
};

class CertificateRefusals : public ServicesHttpsTest, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(CertificateRefusals, AreToldAndFindNothing)
{
    serve("answer", GetParam().certificate);
    if (!GetParam().trustOurAuthority)
        settings.values.erase("ExtraCaFile");

    EXPECT_EQ(lookUp("itunes", "Beyonc\xE9", "Halo"), "");
    EXPECT_TRUE(logged.holds("iTunes did not answer: ")) << ::testing::PrintToString(logged.lines());
    EXPECT_THAT(standIn->requests(), IsEmpty()); // no request went out over the refused connection
}

INSTANTIATE_TEST_SUITE_P(Rows, CertificateRefusals,
                         ::testing::Values(RefusalRow{"Expired", &TestAuthority::expired, true},
                                           RefusalRow{"OtherHost", &TestAuthority::otherHost, true},
                                           RefusalRow{"SelfSigned", &TestAuthority::selfSigned, true},
                                           RefusalRow{"UnknownAuthority", &TestAuthority::good, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ModeRow {
    const char* name;
    std::string mode;
    std::string logged;
};

class ServiceModes : public ServicesHttpsTest, public ::testing::WithParamInterface<ModeRow> {};

TEST_P(ServiceModes, GiveNoPicturesAndAClearLogLine)
{
    serve(GetParam().mode);
    window.serverTimeOut.set(2);
    EXPECT_EQ(lookUp("itunes", "Beyonc\xE9", "Halo"), "");
    EXPECT_TRUE(logged.holds(GetParam().logged)) << ::testing::PrintToString(logged.lines());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ServiceModes,
    ::testing::Values(ModeRow{"Silent", "silent", "iTunes did not answer: No answer within 2 s"},
                      ModeRow{"NotFound", "404", "iTunes did not answer: HTTP 404"},
                      ModeRow{"Busy", "503", "iTunes asks for a pause: not asked again for 90 s."},
                      ModeRow{"Invalid", "invalid", "iTunes gave no search answer."},
                      ModeRow{"WrongShape", "wrongshape", "iTunes gave no search answer."},
                      ModeRow{"Huge", "huge", "iTunes did not answer: reply larger than"},
                      ModeRow{"DownToHttp", "redirect-http", "iTunes did not answer: "},
                      ModeRow{"ToFtp", "redirect-ftp", "iTunes did not answer: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServicesHttpsTest, ARedirectWithinHttpsIsFollowed)
{
    serve("redirect-https");
    EXPECT_THAT(lookUp("itunes", "Beyonc\xE9", "Halo"), HasSubstr("100x100"));
    // Qt may send the followed request on a second connection as well.
    EXPECT_GE(standIn->requests().size(), 2u);
}

TEST_F(ServicesHttpsTest, TheDirectoryAndAWebhookGetTheNewSong)
{
    serve();
    settings.values["TuneInStationId"] = "s123";
    settings.values["TuneInPartnerId"] = "p456";
    secrets.values["TuneInPartnerKey"] = "key 789";
    settings.values["WebhookOn0"] = "True";
    settings.values["WebhookUrl0"] = standIn->httpsUrl("/hook/{artist}");
    settings.values["WebhookMethod0"] = "POST";
    settings.values["WebhookBody0"] = R"({"now": "{text}"})";
    settings.values["WebhookUser0"] = "station";
    secrets.values["WebhookPassword0"] = "hook pass";

    songTargets.publish({{"Sigur R\xC3\xB3s", "Hopp\xC3\xADpolla", "Sigur R\xC3\xB3s - Hopp\xC3\xADpolla"},
                         "2026-12-13T03:45:10", {}, std::nullopt});
    web.waitUntilIdle();

    const std::vector<RecordedRequest> requests = standIn->requests();
    ASSERT_EQ(requests.size(), 2u);
    const auto directory = std::find_if(requests.begin(), requests.end(),
                                        [](const RecordedRequest& r) { return r.target.starts_with("/Playing.ashx"); });
    const auto hook = std::find_if(requests.begin(), requests.end(),
                                   [](const RecordedRequest& r) { return r.target.starts_with("/hook/"); });
    ASSERT_NE(directory, requests.end());
    ASSERT_NE(hook, requests.end());
    EXPECT_EQ(directory->target, "/Playing.ashx?partnerId=p456&partnerKey=key%20789&id=s123&title=Hopp%C3%ADpolla&"
                                 "artist=Sigur%20R%C3%B3s");
    EXPECT_EQ(hook->method, "POST");
    EXPECT_EQ(hook->target, "/hook/Sigur%20R%C3%B3s");
    EXPECT_EQ(hook->body, "{\"now\": \"Sigur R\xC3\xB3s - Hopp\xC3\xADpolla\"}");
    EXPECT_EQ(hook->header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(hook->header("Authorization"), "Basic c3RhdGlvbjpob29rIHBhc3M=");
    EXPECT_TRUE(logged.has("TuneIn took the song."));
    EXPECT_TRUE(logged.has("Webhook 1 took the song."));
    EXPECT_FALSE(logged.holds("789"));
}

} // namespace
} // namespace tv::test
