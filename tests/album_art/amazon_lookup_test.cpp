/*
 * Checks the shop lookup in GetAmazonInfo against a scripted peer that plays back queued raw HTTP
 * replies in order and records each request it gets. The tests cover the request line and headers
 * sent, how the small, medium and large picture addresses and the link reach the out-values and
 * AmazonLookups, and the artist-only retry after no match. They also cover redirects, how long a
 * result is remembered, and how a silent, refused or badly set shop ends the run's asking. Replies
 * are queued with answer before the lookup, one per expected request, so the number queued states
 * how many requests a case makes.
 */
#include "album_art_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Shares the window fixture's scripted shop, settings and log; gtest builds a fresh one for each
// test.
class AmazonLookupTest : public ::testing::Test, public AlbumArtWindow {
protected:
    // One lookup; the out-values land in `values`.
    std::string lookUp(const std::string& artist, const std::string& title, bool forUK = false)
    {
        return lookup.GetAmazonInfo(artist, title, forUK, values.ClickLinkInfo, values.BiggerImageURL,
                                    values.BiggestImageURL);
    }

    // Tests preset a field here to see whether a lookup clears it.
    cAmazonInfo values;
};

TEST_F(AmazonLookupTest, AsksTheShopAndTakesThePicturesAndTheLink)
{
    // pictures builds a shop reply whose small, medium and large pictures and link carry its
    // argument in their names.
    service.answer(pictures("boxer"));

    EXPECT_EQ(lookUp("Simon & Garfunkel", "The Boxer"), "http://img.example/boxer.S.jpg");

    EXPECT_EQ(values.BiggerImageURL, "http://img.example/boxer.M.jpg");
    EXPECT_EQ(values.BiggestImageURL, "http://img.example/boxer.L.jpg");
    EXPECT_EQ(values.ClickLinkInfo, "http://shop.example/boxer?xm2");
    // Artist and title are percent-encoded, the ampersand as %26 and blanks as %20, and the query
    // begins with ?& because the US request has no locale part before the first ampersand.
    EXPECT_EQ(requestLine(0), "GET /onca/xml3?&t=ronantyh-62&dev-t=4QKWT8NZR2MVBXDHL7CP&ArtistSearch=Simon%20%26%20"
                              "Garfunkel&TitleSearch=The%20Boxer&mode=music&type=lite&page=1&f=xml HTTP/1.1");
    // The Host header names the address and port the request went to.
    EXPECT_THAT(service.requests[0], HasSubstr("\r\nHost: 127.0.0.1:4080\r\nConnection: Keep -Alive\r\n"));
    ASSERT_EQ(lookup.AmazonLookups.size(), 1u);
    // The entry's five fields in order are small, medium and large picture, link, and artist -
    // title.
    EXPECT_EQ(lookup.AmazonLookups[0],
              (cAmazonInfo{"http://img.example/boxer.S.jpg", "http://img.example/boxer.M.jpg",
                           "http://img.example/boxer.L.jpg", "http://shop.example/boxer?xm2",
                           "Simon & Garfunkel - The Boxer"}));
    EXPECT_TRUE(logged.has("AMAZON QUERY FOR: Simon & Garfunkel - \"The Boxer\""));
    EXPECT_TRUE(logged.has("AMAZON QUERY SUCCESS FOR: Simon & Garfunkel - The Boxer"));
    EXPECT_TRUE(logged.has("Receiving data from Amazon"));
}

TEST_F(AmazonLookupTest, TheUkShopHasItsLocaleAndItsOwnHost)
{
    // The UK shop address comes from its own setting, served here by a second scripted peer.
    platform.settings.values["AmazonUKHost"] = "127.0.0.1:4081";
    ScriptedPeer ukShop;
    platform.network.listen("127.0.0.1", 4081, ukShop);
    ukShop.answer(pictures("uk"));
    EXPECT_EQ(lookUp("A", "B", true), "http://img.example/uk.S.jpg");
    ASSERT_EQ(ukShop.requests.size(), 1u);
    EXPECT_THAT(ukShop.requests[0], HasSubstr("GET /onca/xml3?locale=uk&t=ronantyh-62&dev-t=4QKWT8NZR2MVBXDHL7CP&"));
}

TEST_F(AmazonLookupTest, TheTokenAndTagAreSettingsThatAddNoParameterAndTheTokenIsNeverLogged)
{
    // The ampersand and equals sign in the token are encoded, so it stays one dev-t value instead
    // of adding an x parameter.
    platform.settings.values["AmazonToken"] = "TOKEN&x=1";
    platform.settings.values["AmazonTag"] = "station-21";
    // Two replies: one for the title search, one for the artist-only retry.
    service.answer(noMatch());
    service.answer(noMatch());
    lookUp("A", "B");
    EXPECT_THAT(requestLine(0), HasSubstr("?&t=station-21&dev-t=TOKEN%26x%3D1&ArtistSearch=A&"));
    // No log line may show any part of the token.
    for (const std::string& line : logged.lines())
        EXPECT_THAT(line, ::testing::Not(HasSubstr("TOKEN")));
}

TEST_F(AmazonLookupTest, AnEmptyArtistAsksNothing)
{
    // Preset to show that an empty artist clears the out-values before returning.
    values.BiggerImageURL = "from an earlier song";
    EXPECT_EQ(lookUp("", "Title"), "");
    EXPECT_THAT(service.requests, IsEmpty());
    EXPECT_THAT(logged.lines(), IsEmpty());
    EXPECT_THAT(lookup.AmazonLookups, IsEmpty());
    EXPECT_EQ(values.BiggerImageURL, "");
}

TEST_F(AmazonLookupTest, NoMatchIsRetriedWithTheArtistAlone)
{
    service.answer(noMatch());
    service.answer(pictures("artist"));

    EXPECT_EQ(lookUp("Nora Vale", "Unknown Song"), "http://img.example/artist.S.jpg");

    ASSERT_EQ(service.requests.size(), 2u);
    // The retry drops TitleSearch and keeps the rest of the query as it was.
    EXPECT_EQ(requestLine(1), "GET /onca/xml3?&t=ronantyh-62&dev-t=4QKWT8NZR2MVBXDHL7CP&ArtistSearch=Nora%20Vale"
                              "&mode=music&type=lite&page=1&f=xml HTTP/1.1");
    // The log names the song that found nothing before the retry.
    EXPECT_TRUE(logged.has("AMAZON QUERY FOR: Nora Vale - Unknown Song returned nothing."));
}

TEST_F(AmazonLookupTest, NothingFoundIsStillASuccessfulLookupWithAnEmptyEntry)
{
    service.answer(noMatch());
    service.answer(noMatch());
    // Both searches came back empty, yet success is logged and an entry with an empty image
    // address is stored, so the song counts as answered.
    EXPECT_EQ(lookUp("Nobody", "Nothing"), "");
    EXPECT_TRUE(logged.has("AMAZON QUERY SUCCESS FOR: Nobody - Nothing"));
    ASSERT_EQ(lookup.AmazonLookups.size(), 1u);
    EXPECT_EQ(lookup.AmazonLookups[0].ImageURL, "");
    EXPECT_EQ(lookup.AmazonLookups[0].ArtistTitle, "Nobody - Nothing");
}

TEST_F(AmazonLookupTest, NothingCarriesOverFromTheSongBefore)
{
    service.answer(pictures("first"));
    // No medium and no large picture in this answer at all.
    service.answer("HTTP/1.1 200 OK\r\n\r\n<Details url=\"http://shop.example/second?xm2\">"
                   "<ImageUrlSmall>http://img.example/second.S.jpg</ImageUrlSmall></Details>");
    lookUp("First", "Song");
    EXPECT_EQ(lookUp("Second", "Song"), "http://img.example/second.S.jpg");
    // Missing fields come back empty rather than keeping the first song's medium and large
    // addresses.
    EXPECT_EQ(values.BiggerImageURL, "");
    EXPECT_EQ(values.BiggestImageURL, "");
    EXPECT_EQ(lookup.AmazonLookups[1].BiggerImageURL, "");
}

TEST_F(AmazonLookupTest, ARedirectIsFollowedOnceByItsLocationHeader)
{
    ScriptedPeer moved;
    platform.network.listen("127.0.0.1", 4082, moved);
    // The 302 points at a second peer; the lookup connects there and sends the path taken from the
    // Location header.
    service.answer("HTTP/1.1 302 MovedTemporarily\r\nLocation: http://127.0.0.1:4082/redirected/onca/xml3?x=1\r\n"
                   "Server: shop\r\nContent-Length: 0\r\n\r\n");
    moved.answer(pictures("moved"));

    EXPECT_EQ(lookUp("A", "B"), "http://img.example/moved.S.jpg");

    EXPECT_TRUE(logged.has("Amazon is REDIRECTING us..its a pain, but we can deal with it..."));
    ASSERT_EQ(moved.requests.size(), 1u);
    EXPECT_THAT(moved.requests[0], HasSubstr("GET /redirected/onca/xml3?x=1 HTTP/1.1\r\n"));
    // The Host header follows the new target, not the first shop.
    EXPECT_THAT(moved.requests[0], HasSubstr("\r\nHost: 127.0.0.1:4082\r\n"));
}

struct RedirectRow {
    const char* name;
    std::string location;
};

// Prints only the row name, so a failing case reads by its name.
void PrintTo(const RedirectRow& row, std::ostream* out)
{
    *out << row.name;
}

class UnfollowedRedirectTest : public AmazonLookupTest, public ::testing::WithParamInterface<RedirectRow> {};

TEST_P(UnfollowedRedirectTest, GoesOnWithTheArtistAloneAtTheShop)
{
    // A Location that is https, has no host, has a blank inside, or is empty is not followed.
    service.answer("HTTP/1.1 302 MovedTemporarily\r\nLocation: " + GetParam().location + "\r\n\r\n");
    service.answer(pictures("artist"));
    EXPECT_EQ(lookUp("A", "B"), "http://img.example/artist.S.jpg");
    ASSERT_EQ(service.requests.size(), 2u);
    // The second request is the artist-only search, sent to the first shop.
    EXPECT_THAT(requestLine(1), ::testing::Not(HasSubstr("TitleSearch")));
    // The first socket connected twice: once for the title search, once for the retry.
    EXPECT_EQ(platform.network.sockets[0]->connects, 2);
}

INSTANTIATE_TEST_SUITE_P(Locations, UnfollowedRedirectTest,
                         ::testing::Values(RedirectRow{"Https", "https://127.0.0.1:4082/onca/xml3"},
                                           RedirectRow{"NoHost", "http:///onca/xml3"},
                                           RedirectRow{"BlankInside", "http://127.0.0.1:4082/onca xml3"},
                                           RedirectRow{"Empty", ""}),
                         [](const ::testing::TestParamInfo<RedirectRow>& info) { return std::string(info.param.name); });

TEST_F(AmazonLookupTest, AnAnsweredLookupIsRememberedForHours)
{
    service.answer(pictures("boxer"));
    lookUp("Simon & Garfunkel", "The Boxer");
    lookup.AmazonLookups.clear();

    // One second short of kRememberMs, a lookup in other letter case is served from memory with
    // all out-values, no request is made, and an entry is still added.
    platform.clock.advance(AmazonLookup::kRememberMs - 1000);
    EXPECT_EQ(lookUp("SIMON & GARFUNKEL", "the boxer"), "http://img.example/boxer.S.jpg");
    EXPECT_EQ(values.BiggestImageURL, "http://img.example/boxer.L.jpg");
    EXPECT_EQ(service.requests.size(), 1u);
    ASSERT_EQ(lookup.AmazonLookups.size(), 1u);
    service.answer(noMatch());
    service.answer(noMatch());
    EXPECT_EQ(lookUp("Simon & Garfunkel", "The Boxer", true), ""); // the other shop is asked on its own
    // Requests go from 1 to 3: the title search and artist-only retry for the UK table.
    EXPECT_EQ(service.requests.size(), 3u);

    // Two more seconds put the first result one second past kRememberMs, so the shop is asked
    // again.
    platform.clock.advance(2000);
    service.answer(pictures("again"));
    EXPECT_EQ(lookUp("Simon & Garfunkel", "The Boxer"), "http://img.example/again.S.jpg");
}

TEST_F(AmazonLookupTest, ASilentServiceCostsARunOneTimeOut)
{
    // A two-second timeout; the shop never replies.
    window.serverTimeOut.set(2);
    service.stayQuiet();
    const std::int64_t start = platform.clock.monotonicMs();

    for (const char* artist : {"A", "B", "C", "D"})
        EXPECT_EQ(lookUp(artist, "Song"), "");

    // Only the first lookup waits; the other three return at once, so four lookups stay under 2500
    // ms with one request and one log line.
    EXPECT_LT(platform.clock.monotonicMs() - start, 2500);
    EXPECT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(logged.count("The album-art service did not answer: no more album-art lookups in this update."), 1u);
    // A timed-out lookup logs no success.
    EXPECT_FALSE(logged.has("AMAZON QUERY SUCCESS FOR: A - Song"));

    // The next run asks again, and what went unanswered was not remembered.
    lookup.beginRun();
    service.answer(pictures("a"));
    EXPECT_EQ(lookUp("A", "Song"), "http://img.example/a.S.jpg");
}

TEST_F(AmazonLookupTest, ARefusedServiceIsNotAskedAgainInTheRun)
{
    // Nothing listens on this address, so the connection is refused.
    platform.settings.values["AmazonUSHost"] = "127.0.0.1:4099";
    lookUp("A", "Song");
    lookUp("B", "Song");
    // The second lookup in the run makes no connection attempt.
    EXPECT_EQ(platform.network.sockets[0]->connects, 1);
    EXPECT_TRUE(logged.has("Error with Shoutcast Server"));
}

TEST_F(AmazonLookupTest, AnUnusableHostSettingIsReportedAsTheQuerysError)
{
    // Port 0 lies outside 1 to 65535.
    platform.settings.values["AmazonUSHost"] = "127.0.0.1:0";
    EXPECT_EQ(lookUp("A", "Song"), "");
    // The error number and the message are joined with no separator in the failure line, and no
    // entry is stored.
    EXPECT_TRUE(logged.has("!!!AMAZON QUERY FAILED WITH ERROR 380The port must be a whole number from 1 to 65535"));
    EXPECT_THAT(lookup.AmazonLookups, IsEmpty());
}

} // namespace
} // namespace tv::test
