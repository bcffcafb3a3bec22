// The program's play history as the window holds it: the store the settings name, written from a thread of its
// own, read on that thread, and every waiting play written when the program ends.
#include "history/history_settings.h"
#include "history/play_history.h"
#include "history/play_journal.h"
#include "history/sqlite_history_store.h"

#include "fake_event_loop.h"
#include "fake_timer.h"
#include "log_recorder.h"
#include "memory_store.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace tv::history {
namespace {

using namespace std::chrono;

const Day kToday{year{2026}, December, day{12}};

class PlayHistoryTest : public ::testing::Test {
protected:
    PlayHistoryTest()
    {
        settings.SaveSetting(kDatabaseKey, "plays.sqlite");
        settings.SaveSetting(kStationKey, "KQFN");
    }

    std::unique_ptr<PlayHistory> open()
    {
        return std::make_unique<PlayHistory>(settings, folder.path(), clock,
                                             std::make_unique<::tv::test::FakeTimer>(loop), log);
    }
    std::vector<PlayRecord> kept() { return SqliteHistoryStore(folder.path() / "plays.sqlite", "KQFN").plays(kToday, kToday).plays; }

    ::tv::test::FakeClock clock{{2026, 12, 12, 21, 0, 0}};
    ::tv::test::FakeEventLoop loop{clock};
    ::tv::test::TempFolder folder;
    ::tv::test::MemoryStore values;
    ::tv::test::MemoryStore secrets;
    Settings settings{values, secrets};
    ListBox list;
    ActivityLog log{list, clock, folder.path()};
    ::tv::test::LogRecorder logged{log};
};

TEST_F(PlayHistoryTest, ThePlaysGoToTheStoreTheSettingsNameAndAreReadBackOnItsThread)
{
    const auto history = open();
    // Three at once, as a start that finds lines no run published: the later ones wait while the first is written.
    for (const char* title : {"Harbour Lights", "City Of Glass", "Slow River"}) {
        history->recorder().playBegan({"Nora Vale", title, "MUSIC/POP"}, std::string("Nora Vale - ") + title);
        clock.advance(1000);
    }

    std::vector<PlayRecord> read;
    history->withStore([&](HistoryStore& store) { read = store.plays(kToday, kToday).plays; });
    ASSERT_EQ(read.size(), 3u) << "a read holds every play that waited in memory before it";
    EXPECT_EQ(read[2].title, "Slow River");
    EXPECT_EQ(kept().size(), 3u);
}

TEST_F(PlayHistoryTest, AFailingReadReachesTheReader)
{
    folder.write("plays.sqlite", std::string(4096, 'x'));
    const auto history = open();
    EXPECT_THROW(history->withStore([](HistoryStore& store) { store.plays(kToday, kToday); }), HistoryError);
}

TEST_F(PlayHistoryTest, TheEndOfTheProgramWritesWhatStillWaits)
{
    {
        const auto history = open();
        history->recorder().playBegan({"Nora Vale", "Harbour Lights", "MUSIC/POP"}, "Nora Vale - Harbour Lights");
        clock.advance(200'000);
        history->recorder().playEnded();
    }
    const std::vector<PlayRecord> plays = kept();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].durationSeconds, 200);
}

TEST_F(PlayHistoryTest, PlaysOlderThanTheDaysToKeepGoFromTheStartOn)
{
    settings.SaveSetting(kDaysKey, "7");
    std::vector<PlayRecord> old(2);
    old[0].id = "eight days ago";
    old[0].start = startAt(platform::LocalDateTime{2026, 12, 4, 23, 59, 59}, 0);
    old[1].id = "seven days ago";
    old[1].start = startAt(platform::LocalDateTime{2026, 12, 5, 0, 0, 0}, 0);
    SqliteHistoryStore(folder.path() / "plays.sqlite", "KQFN").write(old);

    open()->finish();

    const std::vector<PlayRecord> kept =
        SqliteHistoryStore(folder.path() / "plays.sqlite", "KQFN").plays(Day{year{2026}, December, day{1}}, kToday).plays;
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].id, "seven days ago");
    EXPECT_TRUE(logged.has("The play history removed 1 plays older than 7 days."));
}

// Plays that wait when the program ends go to the journal beside the history, for the owner's eyes alone, and
// the next start writes them to the store once.
TEST_F(PlayHistoryTest, PlaysTheStoreCannotTakeWaitInTheJournalForTheNextStart)
{
    settings.SaveSetting(kDatabaseKey, "postgresql://tv:secret@127.0.0.1/history");
    auto history = open();
    history->recorder().playBegan({"Nora Vale", "Harbour Lights", "MUSIC/POP"}, "Nora Vale - Harbour Lights");
    clock.advance(200'000);
    history->recorder().playBegan({"Mira Okafor", "Slow River", "MUSIC/SOUL"}, "Mira Okafor - Slow River");
    EXPECT_FALSE(history->finish());

    EXPECT_EQ(history->recorder().waiting(), 0u);
    EXPECT_EQ(logged.lines(), (std::vector<std::string>{
                                  "The play history cannot be written (HistoryDatabase holds a password; keep it in "
                                  "the secret store as HistoryPassword instead); plays wait in memory and are written "
                                  "when it can be again.",
                                  "The play history could not be written: 2 plays wait in the journal for the next "
                                  "start."}));
    const std::filesystem::path journal = folder.path() / PlayJournal::kFileName;
    ASSERT_TRUE(std::filesystem::exists(journal));
    EXPECT_EQ(std::filesystem::status(journal).permissions() & std::filesystem::perms(077),
              std::filesystem::perms::none);
    history.reset();

    settings.SaveSetting(kDatabaseKey, "plays.sqlite");
    for (int start = 0; start < 2; ++start)
        EXPECT_TRUE(open()->finish());
    const std::vector<PlayRecord> plays = kept();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].title, "Harbour Lights");
    EXPECT_EQ(plays[0].durationSeconds, 200);
    EXPECT_EQ(plays[1].title, "Slow River");
    EXPECT_FALSE(std::filesystem::exists(journal));
}

// A journal the version before left, whose lines end before the length, is written at the next start all the same.
TEST_F(PlayHistoryTest, AJournalTheVersionBeforeKeptIsWrittenAtTheNextStart)
{
    PlayRecord play;
    play.id = "waited";
    play.start = startAt(platform::LocalDateTime{2026, 12, 12, 20, 0, 0}, 60);
    play.artist = "Nora Vale";
    play.title = "Harbour Lights";
    play.durationSeconds = 200;
    nlohmann::json line = nlohmann::json::parse(journalLine(play));
    line.erase(line.size() - 1);
    folder.write(PlayJournal::kFileName, line.dump() + "\n");

    EXPECT_TRUE(open()->finish());
    EXPECT_EQ(kept(), std::vector{play});
    EXPECT_FALSE(std::filesystem::exists(folder.path() / PlayJournal::kFileName));
}

} // namespace
} // namespace tv::history
