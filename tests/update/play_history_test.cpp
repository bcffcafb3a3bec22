// The update cycle keeps the play history in a real SQLite file: which lines are plays, how long each lasted,
// the listeners read meanwhile and how each target took it; and a file that cannot be written loses nothing.
#include "ftp_peer.h"
#include "history/sqlite_history_store.h"
#include "update_cycle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

namespace tv::history {

void PrintTo(const TargetOutcome& o, std::ostream* os)
{
    *os << o.target << (o.published ? " took it: " : " did not: ") << o.detail;
}

void PrintTo(const StreamListeners& l, std::ostream* os)
{
    *os << "row " << l.row << ": " << l.first << " then up to " << l.highest;
}

} // namespace tv::history

namespace tv::test {
namespace {

using history::PlayRecord;
using history::StreamListeners;
using history::TargetOutcome;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

constexpr const char* kSong = "Nora Vale - Harbour Lights";

class PlayHistoryTest : public ::testing::Test {
protected:
    PlayHistoryTest() { cycle.activate(0); }

    // Server i takes `song` and then counts `listeners`.
    void answer(int i, const std::string& song, int listeners)
    {
        std::string page = UpdateCycle::statusPage(song);
        page.replace(page.find("3 of 32"), 7, std::to_string(listeners) + " of 32");
        cycle.streams[static_cast<std::size_t>(i)].answer("HTTP/1.0 200 OK\r\n\r\n<html>OK</html>").answer(page);
    }
    // Server i takes the song but shows another.
    void refuse(int i) { answer(i, "Someone Else - Another Song", 0); }

    std::vector<PlayRecord> plays()
    {
        cycle.parts.history.finish();
        const history::Day today{std::chrono::year{2026}, std::chrono::December, std::chrono::day{12}};
        return history::SqliteHistoryStore(cycle.folder.path() / "history.sqlite", "").plays(today, today).plays;
    }

    UpdateCycle cycle;
};

TEST_F(PlayHistoryTest, EachNewLineIsAPlayTheSameSongTooAndATextEndsAPlayButIsNone)
{
    cycle.appendItem("Nora Vale", "Harbour Lights");
    cycle.expectPublish(0, kSong);
    ASSERT_TRUE(cycle.run());
    cycle.expectPublish(0, kSong);
    ASSERT_TRUE(cycle.run()) << "the same line again: no play";

    cycle.platform.clock.advance(180'000);
    cycle.appendItem("Nora Vale", "Harbour Lights");
    cycle.expectPublish(0, kSong);
    ASSERT_TRUE(cycle.run());
    cycle.platform.clock.advance(60'000);
    cycle.expectPublish(0, cycle.scheduler.NoActivityText);
    ASSERT_TRUE(cycle.run(cycle.scheduler.NoActivityText));
    cycle.expectPublish(0, kSong);
    ASSERT_TRUE(cycle.run()) << "the line of the play the text ended";

    const std::vector<PlayRecord> kept = plays();
    ASSERT_EQ(kept.size(), 2u);
    for (const PlayRecord& play : kept) {
        EXPECT_EQ(play.artist, "Nora Vale");
        EXPECT_EQ(play.title, "Harbour Lights");
        EXPECT_EQ(play.categories, "MUSIC/POP");
        EXPECT_EQ(play.published, kSong);
    }
    EXPECT_EQ(kept[0].start.local.minute, 0);
    EXPECT_EQ(kept[0].durationSeconds, 180);
    EXPECT_EQ(kept[1].start.local.minute, 3);
    EXPECT_EQ(kept[1].durationSeconds, 60);
}

// Lines written before the program watched and lines that arrived together between two runs are plays too,
// found late: nothing was sent for them. Each keeps artist and title as the log spells them.
TEST_F(PlayHistoryTest, EveryAcceptedLineIsAPlayAlsoTheOnesNoRunPublished)
{
    cycle.rules.setProperCase(true);
    cycle.appendItem("RTL Band", "before the start");
    cycle.appendItem("Nora Vale", "Harbour Lights");
    cycle.expectPublish(0, kSong);
    ASSERT_TRUE(cycle.run());
    cycle.appendItem("Mira Okafor", "Slow River");
    cycle.appendItem("Station ident", "Trackvane FM", "JINGLE/ID");
    cycle.appendItem("The Lanterns", "City Of Glass");
    cycle.expectPublish(0, "The Lanterns - City Of Glass");
    ASSERT_TRUE(cycle.run());

    const std::vector<PlayRecord> kept = plays();
    std::vector<std::string> seen;
    for (const PlayRecord& play : kept)
        seen.push_back(play.artist + " - " + play.title + " / " + play.published);
    EXPECT_THAT(seen, ElementsAre("RTL Band - before the start / ", "Nora Vale - Harbour Lights / " + std::string(kSong),
                                  "Mira Okafor - Slow River / ", "The Lanterns - City Of Glass / The Lanterns - City Of Glass"));
}

TEST_F(PlayHistoryTest, AutoModeKeepsAPlayItSendsNothingFor)
{
    cycle.window.ui.chkAuto.setTicked(true);
    cycle.appendItem("Nora Vale", "Harbour Lights");
    cycle.expectPublish(0, kSong);
    cycle.platform.loop.runFor(400);
    cycle.settle();
    cycle.platform.loop.runFor(180'000);
    cycle.appendItem("Nora Vale", "Harbour Lights");
    cycle.platform.loop.runFor(400);
    cycle.settle();

    EXPECT_EQ(cycle.publishCount(), 1u) << "its text is out already";
    const std::vector<PlayRecord> kept = plays();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_THAT(kept[0].outcomes, ElementsAre(TargetOutcome{"Server 1", true, "http://127.0.0.1:8000"}));
    EXPECT_TRUE(kept[1].outcomes.empty());
}

TEST_F(PlayHistoryTest, KeepsTheListenersReadDuringThePlayAndHowEachServerTookIt)
{
    cycle.activate(1);
    cycle.appendItem("Nora Vale", "Harbour Lights");
    answer(0, kSong, 3);
    refuse(1);
    cycle.run();
    cycle.window.figures.setService({.peak = 9, .listeners = 4});

    ASSERT_EQ(plays().size(), 1u);
    EXPECT_THAT(plays()[0].outcomes,
                UnorderedElementsAre(TargetOutcome{"Server 1", true, "http://127.0.0.1:8000"},
                                     TargetOutcome{"Server 2", false,
                                                   "http://127.0.0.1:8001: the status page does not show the song"}));

    answer(0, kSong, 7);
    answer(1, kSong, 10);
    cycle.run();
    cycle.window.figures.setService({.peak = 9, .listeners = 6});
    answer(0, kSong, 5);
    refuse(1);
    cycle.run();
    cycle.window.figures.setService({.peak = 9, .listeners = 2});

    const PlayRecord play = plays().at(0);
    EXPECT_THAT(play.listeners, UnorderedElementsAre(StreamListeners{1, 3, 7}, StreamListeners{2, 10, 10}));
    EXPECT_EQ(play.serviceListeners, 6);
    EXPECT_THAT(play.outcomes, UnorderedElementsAre(TargetOutcome{"Server 1", true, "http://127.0.0.1:8000"},
                                                    TargetOutcome{"Server 2", true, "http://127.0.0.1:8001"}))
        << "a server that took the play once keeps it taken";
}

TEST_F(PlayHistoryTest, KeepsHowTheWebPagesAndTheStationServiceTookThePlay)
{
    ScriptedFtpServer ftp{cycle.platform.network};
    WindowControls& ui = cycle.window.ui;
    ui.txtFTP.setText(ScriptedFtpServer::kHost);
    ui.txtWebUsername.setText("station");
    ui.txtWebPassword.setText("secret");
    ui.txtRemotePath.setText("/now.htm");
    ui.txtMarkerTag.setText("<!-- here -->");
    ui.chkWebActivate.setTicked(true);
    cycle.folder.write("local.htm", "<!-- here --><!-- here -->");
    cycle.folder.write("SongHistory.htm", "<!-- here --><!-- here -->");
    ScriptedPeer service;
    cycle.platform.network.listen("127.0.0.1", 4365, service);
    cycle.platform.settings.values["365Host"] = "127.0.0.1:4365";
    cycle.parts.live365.Live365UserName = "station";
    cycle.parts.live365.Live365Password = "secret";

    cycle.appendItem("Nora Vale", "Harbour Lights");
    cycle.expectPublish(0, kSong);
    // The first page refused under its temporary name and under its own, and the connection given up.
    ftp.scripted["STOR"] = {"553 No room here.\r\n", "553 No room here.\r\n"};
    service.answer("HTTP/1.0 200 OK\r\n\r\nRefused\r\n");
    cycle.run();
    EXPECT_THAT(plays().at(0).outcomes,
                UnorderedElementsAre(TargetOutcome{"Server 1", true, "http://127.0.0.1:8000"},
                                     TargetOutcome{"Web pages", false, "not stored: local.htm, SongHistory.htm"},
                                     TargetOutcome{"Station service", false, "the service did not take the song"}));

    cycle.expectPublish(0, kSong);
    service.answer("HTTP/1.0 200 OK\r\n\r\nOK\r\n");
    service.answer("HTTP/1.0 200 OK\r\n\r\n<Station><Current_listeners>6</Current_listeners></Station>");
    cycle.run();
    const PlayRecord play = plays().at(0);
    EXPECT_THAT(play.outcomes, UnorderedElementsAre(TargetOutcome{"Server 1", true, "http://127.0.0.1:8000"},
                                                    TargetOutcome{"Web pages", true, ""},
                                                    TargetOutcome{"Station service", true, ""}));
    EXPECT_EQ(play.serviceListeners, 6);
    EXPECT_EQ(ftp.stored.count("/now.htm"), 1u);
}

// MusicBrainz names all three; a later run whose lookup knows less takes nothing away.
TEST_F(PlayHistoryTest, KeepsTheAlbumLabelAndIsrcTheAlbumArtLookupKnew)
{
    cycle.platform.settings.values["AlbumArtProvider"] = "musicbrainz";
    cycle.window.ui.chkAmazonEnable.setTicked(true);
    cycle.platform.web.answer(
        "https://musicbrainz.org/ws/2/recording", 200,
        R"({"recordings":[{"title":"Harbour Lights","artist-credit":[{"name":"Nora Vale"}],"isrcs":["QZTV12600001"],)"
        R"("releases":[{"id":"aa-1","title":"Caf\u00e9 \"Harbour\", Vol. 1"}]}]})");
    cycle.platform.web.answer("https://coverartarchive.org/release/aa-1", 200, R"({"images":[{"front":true}]})");
    cycle.platform.web.answer("https://musicbrainz.org/ws/2/release/aa-1", 200,
                              R"({"label-info":[{"label":{"name":"Quillfen Records"}}]})");

    cycle.appendItem("Nora Vale", "Harbour Lights");
    cycle.expectPublish(0, kSong);
    cycle.run();
    cycle.platform.web.answer("https://musicbrainz.org/ws/2/release/aa-1", 503, "");
    cycle.platform.clock.advance(5 * 3600 * 1000); // the lookup memory forgot the song
    cycle.expectPublish(0, kSong);
    cycle.run();

    const PlayRecord play = plays().at(0);
    EXPECT_EQ(play.album, "Caf\xC3\xA9 \"Harbour\", Vol. 1");
    EXPECT_EQ(play.label, "Quillfen Records");
    EXPECT_EQ(play.isrc, "QZTV12600001");
}

// The facts are looked up for the song as the log names it, not found again by its text: a title that holds
// " - " is no other song's.
TEST_F(PlayHistoryTest, TheAlbumFactsAreThoseOfThePlaysOwnSongWhateverItsTitleHolds)
{
    cycle.platform.settings.values["AlbumArtProvider"] = "musicbrainz";
    cycle.window.ui.chkAmazonEnable.setTicked(true);
    cycle.platform.web.answer("https://musicbrainz.org/ws/2/recording", 200,
                              R"({"recordings":[{"title":"Harbour Lights - Live","artist-credit":[{"name":"Nora Vale"}],)"
                              R"("isrcs":["QZTV12600002"],"releases":[{"id":"aa-2","title":"Live At The Pier"}]}]})");
    cycle.platform.web.answer("https://coverartarchive.org/release/aa-2", 200, R"({"images":[{"front":true}]})");
    cycle.platform.web.answer("https://musicbrainz.org/ws/2/release/aa-2", 200,
                              R"({"label-info":[{"label":{"name":"Quillfen Records"}}]})");

    cycle.appendItem("Nora Vale", "Harbour Lights - Live");
    cycle.expectPublish(0, "Nora Vale - Harbour Lights - Live");
    cycle.run();

    const PlayRecord play = plays().at(0);
    EXPECT_EQ(play.album, "Live At The Pier");
    EXPECT_EQ(play.isrc, "QZTV12600002");
}

TEST_F(PlayHistoryTest, AFileThatCannotBeWrittenLosesNoPlay)
{
    const std::filesystem::path file = cycle.folder.path() / "history.sqlite";
    std::filesystem::create_directory(file);
    for (const char* title : {"Harbour Lights", "Slow River"}) {
        cycle.platform.clock.advanceTo({2026, 12, 12, 21, title[0] == 'H' ? 0 : 1, 0});
        cycle.appendItem("Nora Vale", title);
        cycle.expectPublish(0, std::string("Nora Vale - ") + title);
        cycle.run();
    }
    // Once the writes were tried, a tick hears how they went.
    cycle.parts.history.withStore([](history::HistoryStore&) {});
    cycle.platform.loop.runFor(history::PlayRecorder::kTickMs);
    cycle.platform.clock.advanceTo({2026, 12, 12, 21, 2, 0});
    EXPECT_EQ(cycle.parts.history.recorder().waiting(), 2u);
    EXPECT_TRUE(cycle.logged.holds("The play history cannot be written ("));

    std::filesystem::remove(file);
    cycle.appendItem("Nora Vale", "Paper Moon");
    cycle.expectPublish(0, "Nora Vale - Paper Moon");
    cycle.run();
    cycle.platform.loop.runFor(history::PlayRecorder::kRetryMs);

    const std::vector<PlayRecord> kept = plays();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].title, "Harbour Lights");
    EXPECT_EQ(kept[0].durationSeconds, 60);
    EXPECT_EQ(kept[1].durationSeconds, 60);
    EXPECT_EQ(kept[2].title, "Paper Moon");
    EXPECT_TRUE(cycle.logged.has("The play history is written again."));
}

} // namespace
} // namespace tv::test
