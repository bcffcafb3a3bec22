/*
 * Drives the album-art lookup against the iTunes and MusicBrainz web services through a fake web
 * whose canned answers are matched by address prefix. The tests check the addresses asked, the
 * headers sent, the picture sizes derived from each answer and the log lines written. Each fixture
 * inherits the shared test window, so settings, the fake web, the log and the lookup object are
 * fresh for every test. A run is bounded by beginRun: a timeout stops further asking until the
 * next run, while a pause the service asks for outlasts runs until its seconds are over. A failed
 * answer is not remembered, so the next run asks again.
 */
#include "album_art_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tv::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

// The iTunes and MusicBrainz lookups on the fake web.
class AlbumArtServicesTest : public ::testing::Test, public AlbumArtWindow {
protected:
    // Forwards to GetAmazonInfo with the three out-strings of values, so the link and the two
    // larger picture addresses land there, and returns the smallest picture's address; forUK
    // selects the UK table's lookup.
    std::string lookUp(const std::string& artist, const std::string& title, bool forUK = false)
    {
        return lookup.GetAmazonInfo(artist, title, forUK, values.ClickLinkInfo, values.BiggerImageURL,
                                    values.BiggestImageURL);
    }
    // Every address the fake web was asked, in the order asked, so ElementsAre can compare the
    // whole sequence.
    std::vector<std::string> urls() const
    {
        std::vector<std::string> seen;
        for (const platform::WebRequest& request : platform.web.requests)
            seen.push_back(request.url);
        return seen;
    }
    // Returns the value of the first header whose name matches exactly, letter case included, or
    // an empty string when the request has no such header; the caller cannot tell that apart from
    // an empty value.
    static std::string header(const platform::WebRequest& request, const std::string& name)
    {
        for (const auto& [key, value] : request.headers)
            if (key == name)
                return value;
        return {};
    }

    // Holds the out-values of the most recent lookUp.
    cAmazonInfo values;
};

constexpr const char* kHalo =
    R"({"resultCount":1,"results":[{"artistName":"Beyonc\u00e9","trackName":"Halo","collectionName":"I Am... Sasha Fierce","collectionViewUrl":"https://music.example/album/i-am","artworkUrl100":"https://img.example/halo/100x100bb.jpg"}]})";

TEST_F(AlbumArtServicesTest, ItunesFillsTheShopsValuesOnceForBothTables)
{
    platform.settings.values["AlbumArtProvider"] = "itunes";
    // The country setting is passed through as the country parameter of the search address.
    platform.settings.values["ITunesCountry"] = "GB";
    platform.web.answer("https://itunes.apple.com/search", 200, kHalo);

    // The artist holds the single byte 0xE9, which the search address below sends as %C3%A9; the
    // larger sizes come from replacing 100x100 in the artwork address with 300x300 and 600x600.
    EXPECT_EQ(lookUp("Beyonc\xE9", "Halo"), "https://img.example/halo/100x100bb.jpg");
    EXPECT_EQ(values.BiggerImageURL, "https://img.example/halo/300x300bb.jpg");
    EXPECT_EQ(values.BiggestImageURL, "https://img.example/halo/600x600bb.jpg");
    EXPECT_EQ(values.ClickLinkInfo, "https://music.example/album/i-am");
    EXPECT_EQ(lookup.AmazonLookups.back().facts.album, "I Am... Sasha Fierce");
    // The same song in other letter case, and for the UK table, is answered from the remembered
    // result: only one request goes out, yet each call adds its own entry to AmazonLookups.
    EXPECT_EQ(lookUp("BEYONC\xC9", "halo", true), "https://img.example/halo/100x100bb.jpg");

    EXPECT_THAT(urls(), ElementsAre("https://itunes.apple.com/search?term=Beyonc%C3%A9%20Halo&entity=song&limit=5&country=GB"));
    // The User-Agent names the program followed by a slash and its version.
    EXPECT_THAT(platform.web.requests[0].headers, Contains(Pair("User-Agent", HasSubstr("Trackvane/"))));
    ASSERT_EQ(lookup.AmazonLookups.size(), 2u);
    EXPECT_EQ(lookup.AmazonLookups[0].ArtistTitle, "Beyonc\xE9 - Halo");
    // The log line keeps the artist as given and puts quotes only around the title.
    EXPECT_TRUE(logged.has("ALBUM ART QUERY (itunes) FOR: Beyonc\xE9 - \"Halo\""));
}

TEST_F(AlbumArtServicesTest, MusicBrainzTakesTheFirstReleaseWithAFrontCover)
{
    platform.settings.values["AlbumArtProvider"] = "musicbrainz";
    // The contact setting holds a CR LF pair; the header check at the end expects both bytes
    // dropped, so the contact stays on the one User-Agent line.
    platform.settings.values["MusicBrainzContact"] = "ops@station.example\r\nX-Evil: 1";
    platform.web.answer("https://musicbrainz.org/ws/2/recording", 200,
                        R"({"recordings":[{"title":"Halo","artist-credit":[{"name":"Beyonc\u00e9"}],"releases":[{"id":"aa-1"},{"id":"bb-2"},{"id":"cc-3"}]}]})");
    // The first release answers 404, so the next release is tried; the third is never asked
    // because the second has a front cover.
    platform.web.answer("https://coverartarchive.org/release/aa-1", 404, "");
    platform.web.answer("https://coverartarchive.org/release/bb-2", 200, R"({"images":[{"front":true}]})");
    platform.web.answer("https://musicbrainz.org/ws/2/release/bb-2", 200,
                        R"({"label-info":[{"label":{"name":"Columbia"}}]})");

    // The sizes 250, 500 and 1200 are appended to the chosen release's front-cover address, and
    // the link is that release's page.
    EXPECT_EQ(lookUp("Beyonc\xE9", "Halo"), "https://coverartarchive.org/release/bb-2/front-250");
    EXPECT_EQ(values.BiggerImageURL, "https://coverartarchive.org/release/bb-2/front-500");
    EXPECT_EQ(values.BiggestImageURL, "https://coverartarchive.org/release/bb-2/front-1200");
    EXPECT_EQ(values.ClickLinkInfo, "https://musicbrainz.org/release/bb-2");

    // One recording search, one cover check per release until a front is found, then one release
    // lookup with labels.
    EXPECT_THAT(urls(), ElementsAre("https://musicbrainz.org/ws/2/recording?query=recording%3A%22Halo%22%20AND%20"
                                    "artist%3A%22Beyonc%C3%A9%22&fmt=json&limit=5",
                                    "https://coverartarchive.org/release/aa-1",
                                    "https://coverartarchive.org/release/bb-2",
                                    "https://musicbrainz.org/ws/2/release/bb-2?inc=labels&fmt=json"));
    // The label fact comes from the label-info of the release whose cover was used.
    EXPECT_EQ(lookup.AmazonLookups.back().facts.label, "Columbia");
    // The contact sits in parentheses after the program name and version.
    EXPECT_EQ(header(platform.web.requests[0], "User-Agent"),
              std::string("Trackvane/") + TRACKVANE_VERSION + " ( ops@station.exampleX-Evil: 1 )");
}

TEST_F(AlbumArtServicesTest, MusicBrainzIsAskedAtMostOnceASecond)
{
    platform.settings.values["AlbumArtProvider"] = "musicbrainz";
    // One answer serves every request, since it matches by address prefix and its recording list
    // is empty.
    platform.web.answer("https://musicbrainz.org/", 200, R"({"recordings":[]})");
    for (const char* title : {"One", "Two", "Three", "Four"})
        lookUp("Artist", title);

    const std::vector<std::int64_t>& at = platform.web.requestTimesMs;
    ASSERT_EQ(at.size(), 4u);
    // Each gap between consecutive requests is at least 1000 ms; streaming i names the failing
    // pair.
    for (std::size_t i = 1; i < at.size(); ++i)
        EXPECT_GE(at[i] - at[i - 1], 1000) << i;
    // Three gaps at the minimum make about 3000 ms, so staying under 3100 ms shows no gap was
    // stretched much beyond a second.
    EXPECT_LT(at.back() - at.front(), 3100); // spaced, not slowed further
}

TEST_F(AlbumArtServicesTest, APauseTheServiceAsksForIsKept)
{
    platform.settings.values["AlbumArtProvider"] = "itunes";
    // The fourth argument is the pause the service asks for, 120 seconds, which is logged and
    // kept.
    platform.web.answer("https://itunes.apple.com/", 503, "busy", "120");

    EXPECT_EQ(lookUp("A", "B"), "");
    EXPECT_TRUE(logged.has("iTunes did not answer: HTTP 503"));
    EXPECT_TRUE(logged.has("iTunes asks for a pause: not asked again for 120 s."));

    platform.web.answer("https://itunes.apple.com/", 200, R"({"results":[]})");
    // A new run does not lift the pause: after 60 s only half of it is over, so no request goes
    // out.
    lookup.beginRun();
    platform.loop.runFor(60'000);
    lookUp("A", "C");
    EXPECT_EQ(platform.web.requests.size(), 1u);
    lookup.beginRun();
    // Another 61 s makes 121 s since the 503, past the 120 s pause, so the second request is made.
    platform.loop.runFor(61'000);
    lookUp("A", "C");
    EXPECT_EQ(platform.web.requests.size(), 2u);
}

TEST_F(AlbumArtServicesTest, ASilentServiceCostsOneTimeOutPerRun)
{
    platform.settings.values["AlbumArtProvider"] = "itunes";
    platform.web.silence("https://itunes.apple.com/");
    // The timeout is set in seconds, here 5.
    window.serverTimeOut.set(5);

    const std::int64_t start = platform.clock.monotonicMs();
    for (const char* title : {"One", "Two", "Three"})
        EXPECT_EQ(lookUp("A", title), "");
    const std::int64_t took = platform.clock.monotonicMs() - start;

    // Only the first lookup waits the full 5 s; the other two are skipped in the same run, so the
    // three together take between 5 and 6 s with one request, cancelled once.
    EXPECT_GE(took, 5000);
    EXPECT_LT(took, 6000);
    EXPECT_EQ(platform.web.requests.size(), 1u);
    EXPECT_EQ(platform.web.cancelled, 1);
    EXPECT_TRUE(logged.has("iTunes did not answer: No answer within 5 s"));
    EXPECT_TRUE(logged.has("The album-art service did not answer: no more album-art lookups in this update."));
}

// One failing or malformed iTunes reply and the line it must log; name becomes the test's suffix.
struct BadAnswerRow {
    const char* name;
    int status;
    std::string body;
    std::string logged;
};

class AlbumArtBadAnswers : public AlbumArtServicesTest, public ::testing::WithParamInterface<BadAnswerRow> {};

TEST_P(AlbumArtBadAnswers, GiveNoPicturesAndAreNotRemembered)
{
    platform.settings.values["AlbumArtProvider"] = "itunes";
    // The row's status and body answer every iTunes address.
    platform.web.answer("https://itunes.apple.com/", GetParam().status, GetParam().body);

    EXPECT_EQ(lookUp("A", "B"), "");
    EXPECT_TRUE(logged.has(GetParam().logged)) << ::testing::PrintToString(logged.lines());
    // After a new run the same song is asked again, making two requests, so a failed reply was not
    // remembered as a result.
    lookup.beginRun();
    lookUp("A", "B");
    EXPECT_EQ(platform.web.requests.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AlbumArtBadAnswers,
    ::testing::Values(BadAnswerRow{"NotFound", 404, "", "iTunes did not answer: HTTP 404"},
                      BadAnswerRow{"Empty", 200, "", "iTunes gave no search answer."},
                      BadAnswerRow{"InvalidJson", 200, R"({"results": [)", "iTunes gave no search answer."},
                      BadAnswerRow{"WrongShape", 200, R"({"results":"none"})", "iTunes gave no search answer."},
                      BadAnswerRow{"Huge", 200, std::string(20 * 1024 * 1024, ' '),
                                   "iTunes did not answer: reply larger than 2097152 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlbumArtServicesTest, AHostSettingWithMoreThanAHostIsNotAsked)
{
    platform.settings.values["AlbumArtProvider"] = "musicbrainz";
    // Each value holds something a bare host or host:port cannot: a path and query, user info, a
    // port outside 1 to 65535, nothing at all, or a blank.
    for (const char* host : {"evil.example/path?x=", "user@host", "host:0", "host:99999", "", "h st"}) {
        platform.settings.values["MusicBrainzHost"] = host;
        // Each value is tried in a fresh run.
        lookup.beginRun();
        EXPECT_EQ(lookUp("A", host), "");
    }
    // No value led to a request, and the refusal line is logged.
    EXPECT_TRUE(platform.web.requests.empty());
    EXPECT_TRUE(logged.has("The setting MusicBrainzHost holds no host name: MusicBrainz is not asked."));
}

TEST_F(AlbumArtServicesTest, TheShopsServiceStaysTheDefault)
{
    // With no AlbumArtProvider setting the scripted shop peer answers and the fake web is never
    // asked.
    service.answer(pictures("boxer"));
    EXPECT_EQ(lookUp("Simon & Garfunkel", "The Boxer"), "http://img.example/boxer.S.jpg");
    EXPECT_TRUE(platform.web.requests.empty());
}

// Maps one AlbumArtProvider value to the single service expected to be asked.
struct ProviderRow {
    const char* name;
    std::string setting;
    std::string asked; // "shop" for the shop's XML service, else the web service's address
};

class AlbumArtProviderChoice : public AlbumArtServicesTest, public ::testing::WithParamInterface<ProviderRow> {};

TEST_P(AlbumArtProviderChoice, TheSettingNamesTheServiceAsked)
{
    platform.settings.values["AlbumArtProvider"] = GetParam().setting;
    service.answer(pictures("boxer"));
    lookUp("Simon & Garfunkel", "The Boxer");

    std::vector<std::string> asked;
    // Any request at the scripted shop peer counts as the shop being asked.
    if (!service.requests.empty())
        asked.push_back("shop");
    for (const std::string& url : urls())
        asked.push_back(url.substr(0, url.find('/', std::string("https://").size())));
    // Exactly one service is asked for each setting value.
    EXPECT_THAT(asked, ElementsAre(GetParam().asked));
}

// Names match exactly: iTunes with a capital T, an unknown name and an empty value all fall back
// to the shop.
INSTANTIATE_TEST_SUITE_P(Names, AlbumArtProviderChoice,
                         ::testing::Values(ProviderRow{"Xml3", "xml3", "shop"},
                                           ProviderRow{"Itunes", "itunes", "https://itunes.apple.com"},
                                           ProviderRow{"MusicBrainz", "musicbrainz", "https://musicbrainz.org"},
                                           ProviderRow{"NamesAreExact", "iTunes", "shop"},
                                           ProviderRow{"Unknown", "amazon", "shop"},
                                           ProviderRow{"Empty", "", "shop"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tv::test
