// Another playout system as the input: what its source hands in becomes the run's song, the same play told
// again is no new one, the category list filters it, the Main tab and the activity log tell its state, and the
// play history keeps what it told.
#include "history/sqlite_history_store.h"
#include "input/source_input.h"
#include "input/stream_status.h"
#include "shell/date_text.h"
#include "pad_service_peer.h"
#include "update_cycle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kStatusUrl = "http://127.0.0.1:8090/status-json.xsl";

// A source the test hands songs through.
class HandSource final : public SongSource {
public:
    void start(SongSink& sink) override { this->sink = &sink; }
    SongSink* sink = nullptr;
};

class SourceInputTest : public ::testing::Test {
protected:
    SourceInputTest()
    {
        auto hand = std::make_unique<HandSource>();
        source = hand.get();
        input = std::make_unique<SourceInput>("rivendell", std::move(hand), cycle.rules, cycle.window.log,
                                              cycle.platform.clock);
        input->arrived.follow([this] { ++arrivals; });
        input->start();
    }

    void deliver(IncomingSong song) { source->sink->deliver(std::move(song)); }

    UpdateCycle cycle;
    HandSource* source = nullptr;
    std::unique_ptr<SourceInput> input;
    int arrivals = 0;
};

TEST_F(SourceInputTest, TheSameKeyIsTheSamePlayAndANewKeyANewOneEvenForTheSameSong)
{
    deliver({"Nora Vale", "Harbour Lights", "Coast", "Label", "GBAAA2600001", "MUSIC", 215'000, {}, "log/17"});
    deliver({"Nora Vale", "Harbour Lights", "Coast", "Label", "GBAAA2600001", "MUSIC", 215'000, {}, "log/17"});
    ASSERT_EQ(arrivals, 1);
    const PlayIdentity first = input->latestSong()->identity;

    deliver({"Nora Vale", "Harbour Lights", "", "", "", "", {}, {}, "log/18"});
    EXPECT_EQ(arrivals, 2);
    EXPECT_NE(input->latestSong()->identity, first);

    std::vector<std::string> recent;
    EXPECT_EQ(input->latestInfo(&recent), "Nora Vale - Harbour Lights");
    EXPECT_THAT(recent, ElementsAre("Nora Vale - Harbour Lights", "Nora Vale - Harbour Lights"));
}

TEST_F(SourceInputTest, ThePlaysOfABurstAreEachHandedToTheHistoryOnce)
{
    deliver({"A", "One"});
    deliver({"B", "Two"});
    deliver({"C", "Three"});
    const Song newest = *input->latestSong();
    std::vector<std::string> before;
    for (const Song& song : input->songsBefore(newest, std::nullopt))
        before.push_back(song.text());
    EXPECT_THAT(before, ElementsAre("A - One", "B - Two"));
    EXPECT_TRUE(input->songsBefore(newest, std::nullopt).empty()) << "handed once";
    deliver({"D", "Four"});
    EXPECT_TRUE(input->songsBefore(*input->latestSong(), 0).empty());
}

TEST_F(SourceInputTest, WithoutKeysTheSameArtistAndTitleIsNoNewPlay)
{
    deliver({"Nora Vale", "Harbour Lights"});
    deliver({"Nora Vale", "Harbour Lights"});
    deliver({"nora vale", "Harbour Lights"});
    EXPECT_EQ(arrivals, 2);
}

TEST_F(SourceInputTest, TheSongCarriesWhatTheSourceToldAndIsShapedByTheRules)
{
    cycle.rules.setProperCase(true);
    deliver({"NORA VALE", "harbour lights", "Coast", "Label", "GBAAA2600001", "MUSIC", 215'000,
             platform::LocalDateTime{2026, 12, 12, 20, 58, 0}, "log/17"});
    const Song& song = *input->latestSong();
    EXPECT_EQ(song.text(), "Nora Vale - Harbour Lights");
    EXPECT_EQ(song.loggedArtist, "NORA VALE");
    EXPECT_EQ(song.album, (AlbumFacts{"Coast", "Label", "GBAAA2600001"}));
    EXPECT_EQ(song.durationMs, 215'000);
    EXPECT_EQ(song.start->minute, 58);
    EXPECT_EQ(song.input, "rivendell");
    EXPECT_TRUE(input->changed());
    EXPECT_FALSE(input->changed()) << "told once";
}

TEST_F(SourceInputTest, TheCategoryListFiltersTheCategoryAsOneName)
{
    cycle.platform.settings.values["CatListToReject"] = "NEWS/SPOT";
    cycle.rules.LoadCategories();
    deliver({"Nora Vale", "Harbour Lights", "", "", "", "MUSIC"});
    deliver({"Newsroom", "Headlines", "", "", "", "NEWS"});
    deliver({"Station", "A Path", "", "", "", "NEWS/SPOT"});
    deliver({"Nameless", "Item", "", "", "", ""});
    std::vector<std::string> recent;
    input->latestInfo(&recent);
    EXPECT_THAT(recent, ElementsAre("Nameless - Item", "Station - A Path", "Nora Vale - Harbour Lights"));
}

TEST_F(SourceInputTest, TheStateIsToldOncePerChangeAndShownOnTheMainTab)
{
    cycle.logged.clear();
    source->sink->stateChanged({false, "127.0.0.1:34289: connection refused, retrying every 5 s"});
    source->sink->stateChanged({false, "127.0.0.1:34289: connection refused, retrying every 5 s"});
    source->sink->stateChanged({true, "connected to 127.0.0.1:34289"});
    EXPECT_THAT(cycle.logged.lines(),
                ElementsAre("Input rivendell: 127.0.0.1:34289: connection refused, retrying every 5 s",
                            "Input rivendell: connected to 127.0.0.1:34289"));
    deliver({"Nora Vale", "Harbour Lights"});
    EXPECT_EQ(input->caption({}), "Input: rivendell (connected to 127.0.0.1:34289)               Last Updated: " +
                                      generalDate({2026, 12, 12, 21, 0, 0}));
}

// The whole cycle with an input of another system, chosen by the settings.
class ChosenInputTest : public ::testing::Test {
protected:
    ChosenInputTest()
    {
        auto& values = cycle.platform.settings.values;
        values["PlayoutInput"] = "stream";
        values["InputUrl"] = kStatusUrl;
        values["InputMount"] = "/live";
        values["InputPollSeconds"] = "5";
    }

    // Loads the settings as the window does at its start, which starts the input, with server 1 active and
    // auto mode on.
    void start(bool autoMode = true)
    {
        cycle.mainWindow.loadSettings();
        cycle.activate(0);
        cycle.window.ui.chkAuto.setTicked(autoMode);
    }

    void onAir(const std::string& title)
    {
        cycle.platform.web.answer(kStatusUrl, 200,
                                  R"({"icestats":{"source":{"listenurl":"http://127.0.0.1:8090/live","title":")" +
                                      title + R"("}}})");
    }

    UpdateCycle cycle;
    FakeEventLoop& loop = cycle.platform.loop;
};

TEST_F(ChosenInputTest, APolledSongReachesTheServersAtOnceAndOnlyWhenItChanges)
{
    onAir("Nora Vale - Harbour Lights");
    cycle.expectPublish(0, "Nora Vale - Harbour Lights");
    start();
    loop.runFor(100);
    cycle.settle();
    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Nora Vale - Harbour Lights"));

    loop.runFor(5'000);
    cycle.settle();
    EXPECT_EQ(cycle.publishCount(), 1U) << "the same song polled again";

    onAir("Ann Other - Second Song");
    cycle.expectPublish(0, "Ann Other - Second Song");
    loop.runFor(5'000);
    cycle.settle();
    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Nora Vale - Harbour Lights", "Ann Other - Second Song"));
    EXPECT_THAT(cycle.window.ui.lbllogpath.caption(), HasSubstr("Input: stream (reading " + std::string(kStatusUrl)));
}

TEST_F(ChosenInputTest, WhatTheSourceToldOfASongReachesThePlayHistory)
{
    cycle.platform.settings.values["InputStreamKind"] = "azuracast";
    cycle.platform.web.answer(kStatusUrl, 200,
                              R"({"now_playing":{"sh_id":17,"duration":215.5,"song":{"artist":"Nora Vale",)"
                              R"("title":"Harbour Lights","album":"Coast","isrc":"GBAAA2600001"}}})");
    cycle.expectPublish(0, "Nora Vale - Harbour Lights");
    start();
    loop.runFor(100);
    cycle.settle();

    cycle.parts.history.finish();
    const history::Day today{std::chrono::year{2026}, std::chrono::December, std::chrono::day{12}};
    const std::vector<history::PlayRecord> kept =
        history::SqliteHistoryStore(cycle.folder.path() / "history.sqlite", "").plays(today, today).plays;
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept[0].album, "Coast");
    EXPECT_EQ(kept[0].isrc, "GBAAA2600001");
    EXPECT_EQ(kept[0].lengthMs, 215'500);
}

TEST_F(ChosenInputTest, AStatusThatFailsIsToldOnceAndPublishesNothing)
{
    cycle.platform.web.answer(kStatusUrl, 200, "<html>Not Found</html>");
    start();
    loop.runFor(20'000);
    cycle.settle();
    EXPECT_EQ(cycle.publishCount(), 0U);
    EXPECT_EQ(cycle.logged.count("Input stream: " + std::string(kStatusUrl) + ": the status document is not JSON"), 1U);
    EXPECT_THAT(cycle.window.ui.lbllogpath.caption(), HasSubstr("waiting: " + std::string(kStatusUrl)));
}

TEST_F(ChosenInputTest, AnUnknownInputReadsNothingAndSaysSo)
{
    cycle.platform.settings.values["PlayoutInput"] = "winamp";
    cycle.appendItem("Nora Vale", "Harbour Lights");
    start();
    loop.runFor(2'000);
    EXPECT_EQ(cycle.publishCount(), 0U);
    EXPECT_THAT(cycle.logged.lines(), ::testing::Contains(HasSubstr("unknown PlayoutInput \"winamp\"")));
}

TEST_F(ChosenInputTest, ASingleReadingWaitsForTheFirstSong)
{
    onAir("Nora Vale - Harbour Lights");
    start(false);
    ASSERT_TRUE(cycle.parts.input.awaitReading(cycle.window.waits, cycle.window.serverTimeOut.fromNow()));
    EXPECT_EQ(cycle.parts.input.latestInfo(nullptr), "Nora Vale - Harbour Lights");
}

TEST_F(ChosenInputTest, TheStreamTheInputReadsIsNeverSentItsOwnTitle)
{
    auto& values = cycle.platform.settings.values;
    values["InputUrl"] = "http://127.0.0.1:8000/status-json.xsl";
    values["InputMount"] = "/live";
    values["ServerKind0"] = "icecast2";
    values["ServerMount0"] = "/live";
    cycle.platform.web.answer("http://127.0.0.1:8000/", 200,
                              R"({"icestats":{"source":{"listenurl":"http://127.0.0.1:8000/live","title":"A - B"}}})");
    cycle.expectPublish(1, "A - B");
    start();
    cycle.activate(1);
    loop.runFor(100);
    cycle.settle();
    cycle.expectPublish(1, "A - B");
    cycle.run();
    EXPECT_TRUE(cycle.songsSentTo(0).empty());
    EXPECT_THAT(cycle.songsSentTo(1), ::testing::Not(::testing::IsEmpty()));
    EXPECT_EQ(cycle.logged.count("Server 1 is the stream the input reads its songs from: nothing is sent to it."), 1U);
}

TEST_F(ChosenInputTest, TheConfigureMenuShowsTheInputsSettingsAndStartsTheChosenOneAtOnce)
{
    auto& values = cycle.platform.settings.values;
    values.erase("PlayoutInput");
    start();
    onAir("Nora Vale - Harbour Lights");
    cycle.expectPublish(0, "Nora Vale - Harbour Lights");
    cycle.platform.inputDialog.operatorActs = [](InputSettings& settings) {
        settings.input = "stream";
        settings.token = "s3cret";
        return true;
    };
    cycle.window.ui.mnuPlayoutInput.click();
    loop.runFor(100);
    cycle.settle();

    ASSERT_EQ(cycle.platform.inputDialog.shown.size(), 1U);
    EXPECT_EQ(cycle.platform.inputDialog.shown[0].input, "cartwell");
    EXPECT_EQ(cycle.platform.inputDialog.shown[0].url, kStatusUrl);
    EXPECT_EQ(values["PlayoutInput"], "stream");
    EXPECT_EQ(values.count("InputToken"), 0U) << "a secret stays out of the settings file";
    EXPECT_EQ(cycle.platform.secrets.values["InputToken"], "s3cret");
    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Nora Vale - Harbour Lights"));
}

TEST_F(ChosenInputTest, RivendellsPlayReachesTheServerAndTheHistoryAndAnEmptyNowSendsTheNoActivityText)
{
    auto& values = cycle.platform.settings.values;
    values["PlayoutInput"] = "rivendell";
    values["RivendellAddress"] = "127.0.0.1:34289";
    PadService service;
    cycle.platform.network.listen("127.0.0.1", 34289, service);
    start();
    ASSERT_TRUE(loop.runUntil([&] { return service.connection != nullptr; }, 100));
    cycle.scheduler.NoActivityText = "Station ID";

    cycle.expectPublish(0, "Nora Vale - Harbour Lights");
    service.connection->peerSend(padUpdate(
        1, R"({"artist":"Nora Vale","title":"Harbour Lights","album":"Coast","length":215000,"lineId":17})"));
    loop.runFor(50);
    cycle.settle();
    service.connection->peerSend(padUpdate(
        1, R"({"artist":"Nora Vale","title":"Harbour Lights","album":"Coast","length":215000,"lineId":17})"));
    loop.runFor(50);
    cycle.settle();
    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Nora Vale - Harbour Lights")) << "the same line again";

    cycle.expectPublish(0, "Station ID");
    service.connection->peerSend(padUpdate(1, "null"));
    loop.runFor(50);
    cycle.settle();
    EXPECT_THAT(cycle.songsSentTo(0), ElementsAre("Nora Vale - Harbour Lights", "Station ID"));

    cycle.parts.history.finish();
    const history::Day today{std::chrono::year{2026}, std::chrono::December, std::chrono::day{12}};
    const auto kept = history::SqliteHistoryStore(cycle.folder.path() / "history.sqlite", "").plays(today, today).plays;
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept[0].artist, "Nora Vale");
    EXPECT_EQ(kept[0].published, "Nora Vale - Harbour Lights");
    EXPECT_EQ(kept[0].lengthMs, 215000);
    EXPECT_TRUE(kept[0].durationSeconds) << "the empty now ended the play";
}

} // namespace
} // namespace tv::test
