// The song targets of an update run on the whole window as the program
// builds it: the station directory, the webhooks and the now-playing files.
#include "main_window/main_window.h"

#include "fake_platform.h"
#include "log_recorder.h"
#include "played_log.h"
#include "temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace tv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The station directory endpoint. Each song sent to it is a GET with the query built from the
// stored ids.
constexpr const char* kDirectory = "https://air.radiotime.com/Playing.ashx";
// A reply whose status element is 200, which the run logs as the song being taken.
constexpr const char* kOk = R"(<?xml version="1.0"?><opml version="1"><head><status>200</status></head></opml>)";

class SongTargetsTest : public ::testing::Test {
protected:
    SongTargetsTest()
    {
        fake.settings.values = {{"CartwellPath", (folder / "cartwell").string()},
                                {"SongHistoryCount", "5"},
                                {"ProperCase", "False"},
                                {"TuneInStationId", "s123"},
                                {"TuneInPartnerId", "p456"}};
        // The key holds an ampersand and a space, so the expected URLs show its percent-encoding
        // as k%26y%20secret.
        fake.secrets.values = {{"TuneInPartnerKey", "k&y secret"}};
        // The artist carries a single byte E9. The requests expect it as UTF-8, percent-encoded as
        // %C3%A9.
        append("Beyonc\xE9", "Halo");
        fake.web.answer(kDirectory, 200, kOk);
    }

    void append(const std::string& artist, const std::string& title)
    {
        test::appendToLog(folder / "cartwell/logs/12.mlog", test::playedLogLine(artist, title));
    }
    // Waits for the stages and for the web queue, because song targets are sent after UpdateRun
    // returns.
    void run(const std::string& customText = "")
    {
        window.loadSettings();
        window.runner().UpdateRun(customText, -1);
        window.runner().waitForStages();
        window.web().waitUntilIdle();
    }
    // Request URLs in the order the fake web received them.
    std::vector<std::string> urls() const
    {
        std::vector<std::string> seen;
        for (const platform::WebRequest& request : fake.web.requests)
            seen.push_back(request.url);
        return seen;
    }

    test::TempFolder folder;
    test::FakePlatform fake;
    MainWindow window{fake.services, fake.windowDialogs, folder.path()};
    test::LogRecorder logged{window.window().log};
};

TEST_F(SongTargetsTest, EachNewSongGoesToTheDirectoryOnce)
{
    // The second run finds no new song and the custom text is not a song, so neither reaches the
    // directory. Only the song appended later does.
    run();
    run();
    run("No activity right now");
    // This artist is already UTF-8 and must be encoded once, not converted again.
    append("Sigur R\xC3\xB3s", "Hopp\xC3\xADpolla");
    run();

    // The query order is partnerId, partnerKey, id, title, artist, with every value
    // percent-encoded.
    EXPECT_THAT(urls(), ElementsAre(std::string(kDirectory) +
                                        "?partnerId=p456&partnerKey=k%26y%20secret&id=s123&title=Halo&artist=Beyonc%C3%A9",
                                    std::string(kDirectory) + "?partnerId=p456&partnerKey=k%26y%20secret&id=s123&"
                                                              "title=Hopp%C3%ADpolla&artist=Sigur%20R%C3%B3s"));
    EXPECT_EQ(logged.count("TuneIn took the song."), 2u);
}

TEST_F(SongTargetsTest, NothingGoesToAnIncompleteDirectoryAccount)
{
    // Without the partner key the account is incomplete, and no request is made.
    fake.secrets.values.clear();
    run();
    EXPECT_THAT(urls(), IsEmpty());
}

TEST_F(SongTargetsTest, TheKeyIsNeverLoggedEvenWhenTheDirectoryEchoesIt)
{
    // The fault text repeats both the URL (with the encoded key) and the raw key.
    fake.web.serve(kDirectory, [](const platform::WebRequest& request) {
        test::FakeWeb::Answer answer;
        answer.reply.status = 200;
        answer.reply.body = "<opml><head><status>403</status><fault>bad key in " + request.url +
                            " k&y secret</fault></head></opml>";
        return answer;
    });
    run();
    EXPECT_TRUE(logged.holds("TuneIn refused the song: the directory answered"));
    // Neither the raw key nor its encoded start may appear in any log line, although the refusal
    // itself is logged.
    EXPECT_FALSE(logged.holds("secret"));
    EXPECT_FALSE(logged.holds("k%26y"));
}

TEST_F(SongTargetsTest, TickedWebhooksGetTheSongAndAFailureChangesNothingElse)
{
    fake.settings.values["WebhookOn0"] = "True";
    // The {text} placeholder becomes "artist - title", percent-encoded in the URL.
    fake.settings.values["WebhookUrl0"] = "http://127.0.0.1:9000/np?song={text}";
    fake.settings.values["WebhookOn1"] = "True";
    fake.settings.values["WebhookUrl1"] = "https://127.0.0.2/hook";
    fake.settings.values["WebhookMethod1"] = "POST";
    // The body template fills {artist} and {title} with plain UTF-8 text, not percent-encoded.
    fake.settings.values["WebhookBody1"] = R"({"artist":"{artist}","title":"{title}"})";
    fake.settings.values["WebhookUser1"] = "station";
    fake.secrets.values["WebhookPassword1"] = "hook pass";
    // An unticked webhook is never requested, even though it has an address.
    fake.settings.values["WebhookOn2"] = "False";
    fake.settings.values["WebhookUrl2"] = "http://127.0.0.1:9002/untouched";
    fake.settings.values["WebhookOn3"] = "True";
    // An ftp address is refused before any request is made and is logged as a failure.
    fake.settings.values["WebhookUrl3"] = "ftp://127.0.0.1/{title}";
    fake.web.answer("http://127.0.0.1:9000/", 500, "down");
    fake.web.answer("https://127.0.0.2/", 204, "");

    run();

    // The directory is asked first, then the ticked webhooks in index order. The refused and
    // unticked ones are missing from the list.
    EXPECT_THAT(urls(), ElementsAre(HasSubstr("Playing.ashx"), "http://127.0.0.1:9000/np?song=Beyonc%C3%A9%20-%20Halo",
                                    "https://127.0.0.2/hook"));
    const platform::WebRequest& post = fake.web.requests[2];
    EXPECT_EQ(post.body, "{\"artist\":\"Beyonc\xC3\xA9\",\"title\":\"Halo\"}");
    EXPECT_EQ(post.user, "station");
    EXPECT_EQ(post.password, "hook pass");
    // Log numbers are the index plus one: WebhookOn0 is reported as Webhook 1, and the refused
    // index 3 as Webhook 4.
    EXPECT_TRUE(logged.has("Webhook 1 failed: HTTP 500"));
    EXPECT_TRUE(logged.has("Webhook 2 took the song."));
    EXPECT_TRUE(logged.has(
        "Webhook 4 failed: only http and https addresses without blanks, braces or line ends are sent to"));
    EXPECT_TRUE(logged.has("TuneIn took the song."));
}

TEST_F(SongTargetsTest, ASilentTargetEndsAtTheTimeOutAndHoldsNothingUp)
{
    // ServerTimeOut also bounds a webhook that never answers: 7 s here.
    fake.settings.values["ServerTimeOut"] = "7";
    fake.settings.values["WebhookOn0"] = "True";
    fake.settings.values["WebhookUrl0"] = "http://127.0.0.1:9000/np";
    fake.web.silence("http://127.0.0.1:9000/");

    window.loadSettings();
    const std::int64_t start = fake.clock.monotonicMs();
    window.runner().UpdateRun("", -1);
    // UpdateRun returns within a second, while the silent webhook is still waiting.
    EXPECT_LT(fake.clock.monotonicMs() - start, 1000); // the run does not wait for its targets
    window.web().waitUntilIdle();
    // The wait ends within about 7 s (7500 ms allows some slack), and the failure names the
    // time-out.
    EXPECT_LE(fake.clock.monotonicMs() - start, 7500);
    EXPECT_TRUE(logged.has("Webhook 1 failed: No answer within 7 s"));
}

TEST_F(SongTargetsTest, TheNowPlayingFilesHoldTheSongInUtf8)
{
    fake.settings.values["NowPlayingFolder"] = (folder / "overlay").string();
    std::filesystem::create_directory(folder / "overlay");
    // The appended song is in single bytes, but both files must hold it as UTF-8.
    append("Sigur R\xF3s", "Hopp\xEDpolla");

    run();

    EXPECT_EQ(folder.read("overlay/nowplaying.txt"), "Sigur R\xC3\xB3s - Hopp\xC3\xADpolla");
    const nlohmann::json json = nlohmann::json::parse(folder.read("overlay/nowplaying.json"));
    EXPECT_EQ(json["artist"], "Sigur R\xC3\xB3s");
    EXPECT_EQ(json["title"], "Hopp\xC3\xADpolla");
    EXPECT_EQ(json["started"], "2026-12-12T21:00:00");
    // The recent list is newest first.
    EXPECT_EQ(json["recent"][0], "Sigur R\xC3\xB3s - Hopp\xC3\xADpolla");
    EXPECT_EQ(json["recent"][1], "Beyonc\xC3\xA9 - Halo");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "overlay"))
        names.push_back(entry.path().filename().string());
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("nowplaying.txt", "nowplaying.json")); // no temporary left
}

TEST_F(SongTargetsTest, TheSongGoesOutBeforeItsAlbumArtIsLookedUpAndTheFilesTakeTheArtAfter)
{
    fake.settings.values["NowPlayingFolder"] = (folder / "overlay").string();
    std::filesystem::create_directory(folder / "overlay");
    fake.settings.values["AmazonEnabled"] = "1";
    fake.settings.values["AlbumArtProvider"] = "itunes";
    fake.web.answer("https://itunes.apple.com/search", 200,
                    R"({"resultCount":1,"results":[{"artistName":"Beyonc\u00e9","trackName":"Halo",)"
                    R"("collectionViewUrl":"https://music.example/i-am","artworkUrl100":"https://img.example/100x100bb.jpg"}]})");

    run();

    const std::vector<std::string> seen = urls();
    // rfind with position 0 only matches at the start, so this finds the first URL that begins
    // with the lookup host.
    const auto firstLookup = std::find_if(seen.begin(), seen.end(), [](const std::string& url) {
        return url.rfind("https://itunes.apple.com/", 0) == 0;
    });
    ASSERT_NE(firstLookup, seen.end());
    // The directory request for the song comes before the first album-art lookup, yet the JSON
    // file still ends up with the art's link.
    EXPECT_LT(std::find(seen.begin(), seen.end(), std::string(kDirectory) + "?partnerId=p456&partnerKey=k%26y%20secret&id=s123&title=Halo&artist=Beyonc%C3%A9"),
              firstLookup);
    const nlohmann::json json = nlohmann::json::parse(folder.read("overlay/nowplaying.json"));
    EXPECT_THAT(json["albumArt"]["link"].get<std::string>(), HasSubstr("music.example/i-am"));
    EXPECT_EQ(json["title"], "Halo");
}

TEST_F(SongTargetsTest, AFolderThatCannotBeWrittenKeepsTheOldFilesAndIsTold)
{
    // The folder does not exist. The run must report that it could not write there and must not
    // create the folder.
    fake.settings.values["NowPlayingFolder"] = (folder / "missing").string();
    run();
    EXPECT_TRUE(logged.holds("The now-playing files were not written: "));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST_F(SongTargetsTest, TheDialogsTestButtonSendsTheCurrentSongToOneTargetAlone)
{
    std::vector<std::string> outcomes;
    // Stands in for the operator. Each test call sends with the dialog's current, unsaved settings
    // and returns its outcome text.
    fake.songTargetsDialog.operatorActs = [&outcomes](SongTargetSettings& settings, const SongTargetTest& test) {
        // Only the dialog copy gets this address. Its {title} placeholder becomes the song title
        // in the request.
        settings.webhooks[5].url = "http://127.0.0.1:9005/t/{title}";
        outcomes.push_back(test(settings, {SongTargetKind::Webhook, 5}));
        settings.tuneInPartnerKey = "typed key";
        outcomes.push_back(test(settings, {SongTargetKind::Directory, 0}));
        settings.nowPlayingFolder = "/nonexistent/folder";
        outcomes.push_back(test(settings, {SongTargetKind::NowPlayingFiles, 0}));
        return false; // cancelled: nothing is kept
    };
    fake.web.answer("http://127.0.0.1:9005/", 200, "ok");
    window.loadSettings();

    window.window().ui.mnuSongTargets.click();

    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0], "Sent: \"Beyonc\xC3\xA9 - Halo\" was taken.");
    EXPECT_EQ(outcomes[1], "Sent: \"Beyonc\xC3\xA9 - Halo\" was taken.");
    EXPECT_THAT(outcomes[2], HasSubstr("Failed: "));
    // The directory request uses the key typed in the dialog, not the stored one.
    EXPECT_THAT(urls(), ElementsAre("http://127.0.0.1:9005/t/Halo", HasSubstr("partnerKey=typed%20key&")));
    // The dialog opened with the stored key. Since it was cancelled, the secret store still holds
    // that key and no webhook address was saved.
    EXPECT_EQ(fake.songTargetsDialog.shown.at(0).tuneInPartnerKey, "k&y secret");
    EXPECT_EQ(fake.secrets.values["TuneInPartnerKey"], "k&y secret");
    EXPECT_EQ(fake.settings.values.count("WebhookUrl5"), 0u);
}

TEST_F(SongTargetsTest, TheDialogKeepsWhatIsChosenWithSecretsInTheSecretStore)
{
    fake.songTargetsDialog.operatorActs = [](SongTargetSettings& settings, const SongTargetTest&) {
        settings.albumArtProvider = "musicbrainz";
        settings.tuneInPartnerKey = "new key";
        // Fills every field of webhook 7, including its user and password.
        settings.webhooks[7] = {true, "https://127.0.0.1/x", "POST", "{text}", "form", "u", "hook secret"};
        return true;
    };
    window.window().ui.mnuSongTargets.click();

    EXPECT_EQ(fake.settings.values["AlbumArtProvider"], "musicbrainz");
    EXPECT_EQ(fake.secrets.values["TuneInPartnerKey"], "new key");
    // The password and the partner key go to the secret store only, never to plain settings.
    EXPECT_EQ(fake.secrets.values["WebhookPassword7"], "hook secret");
    EXPECT_EQ(fake.settings.values.count("TuneInPartnerKey"), 0u);
    EXPECT_EQ(fake.settings.values.count("WebhookPassword7"), 0u);
    // The other webhook fields are stored as plain settings, and the ticked state is stored as
    // "True".
    EXPECT_EQ(fake.settings.values["WebhookBodyType7"], "form");
    EXPECT_EQ(fake.settings.values["WebhookOn7"], "True");
}

} // namespace
} // namespace tv
