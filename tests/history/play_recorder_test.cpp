// The recorder on virtual time: what a play keeps, when it is written, and what happens while the store
// cannot be written.
#include "history/play_recorder.h"
#include "shell/job_thread.h"

#include "history_fakes.h"

#include "fake_event_loop.h"
#include "fake_timer.h"
#include "log_recorder.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <future>

namespace tv::history {
namespace {

using namespace std::chrono;

class PlayRecorderTest : public ::testing::Test {
protected:
    Day today() const { return Day{year{2026}, December, day{12}}; }

    ::tv::test::FakeClock clock{{2026, 12, 12, 21, 0, 0}};
    ::tv::test::FakeEventLoop loop{clock};
    ::tv::test::TempFolder folder;
    ListBox list;
    ActivityLog log{list, clock, folder.path()};
    ::tv::test::LogRecorder logged{log};
    test::MemoryHistoryStore store;
    test::TestRunner runner;
    PlayRecorder recorder{store, runner, clock, std::make_unique<::tv::test::FakeTimer>(loop), log};
};

TEST_F(PlayRecorderTest, APlayIsWrittenTheMomentItIsSeenWithWhatWasPublished)
{
    recorder.playBegan({"Nora Vale", "Harbour Lights", "MUSIC/POP"}, "Now: Nora Vale - Harbour Lights");

    ASSERT_EQ(store.kept.size(), 1u);
    const PlayRecord play = store.inOrder()[0];
    EXPECT_EQ(play.artist, "Nora Vale");
    EXPECT_EQ(play.title, "Harbour Lights");
    EXPECT_EQ(play.categories, "MUSIC/POP");
    EXPECT_EQ(play.published, "Now: Nora Vale - Harbour Lights");
    EXPECT_EQ(play.start, startAt(clock.wallNow()));
    EXPECT_EQ(play.start.local.hour, 21);
    EXPECT_EQ(play.durationSeconds, std::nullopt);
    EXPECT_EQ(recorder.waiting(), 0u);
}

// The play rule as the recorder keeps it: each play is a play of its own, a text ends one and is none, a
// play across midnight keeps the day it began on.
TEST_F(PlayRecorderTest, EachPlayLastsUntilTheNextPlayOrText)
{
    clock.advanceTo({2026, 12, 12, 23, 58, 0});
    const auto first = recorder.playBegan({"Nora Vale", "Harbour Lights", "MUSIC"}, "a");
    clock.advance(90'400);
    const platform::WallTime began = clock.wallNow();
    const auto again = recorder.playBegan({"Nora Vale", "Harbour Lights", "MUSIC"}, "a");
    clock.advanceTo({2026, 12, 13, 0, 3, 0});
    recorder.playEnded();
    recorder.listenersRead(0, 40); // between plays: no play's listeners
    clock.advance(60'000);
    recorder.playEnded();

    const std::vector<PlayRecord> plays = store.inOrder();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_NE(first, again);
    EXPECT_EQ(plays[0].id, first);
    EXPECT_EQ(plays[0].durationSeconds, 90);
    EXPECT_EQ(plays[1].start, startAt(began));
    EXPECT_EQ(plays[1].start.local.day, 12);
    EXPECT_EQ(plays[1].durationSeconds, 210);
    EXPECT_TRUE(plays[1].listeners.empty());
}

// A line of a log as the reader tells of it.
PlaySeen lineOf(const std::string& title, std::int64_t offset, platform::LocalDateTime lineTime)
{
    return {"NORA VALE", title, "MUSIC/POP", lineTime, "2026-12-12 /cartwell/logs/12.mlog", offset,
            static_cast<std::uint64_t>(0x5eed + offset)};
}

// Runs that see the same line, as a station running the program from cron does: the line is one play, kept as
// the first run saw it, beginning when its line says; the run that sees the next line ends it.
TEST_F(PlayRecorderTest, ALineOfALogIsOnePlayWhateverRunSeesIt)
{
    clock.advanceTo({2026, 12, 12, 21, 2, 30});
    const auto first = recorder.playBegan(lineOf("Harbour Lights", 100, {2026, 12, 12, 21, 1, 0}), "Nora Vale - a",
                                          PlayRecorder::Seen::Playing);
    recorder.targetOutcome(first, "Server 1", true, "");

    clock.advance(60'000);
    PlayRecorder again{store, runner, clock, std::make_unique<::tv::test::FakeTimer>(loop), log};
    const auto same = again.playBegan(lineOf("Harbour Lights", 100, {2026, 12, 12, 21, 1, 0}), "Nora Vale - b",
                                      PlayRecorder::Seen::Playing);
    again.targetOutcome(same, "Server 1", false, "refused");
    clock.advance(60'000);
    again.playBegan(lineOf("Slow River", 200, {2026, 12, 12, 21, 4, 25}), "Nora Vale - c");

    EXPECT_EQ(same, first);
    const std::vector<PlayRecord> plays = store.inOrder();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].artist, "NORA VALE") << "as the log spells it";
    EXPECT_EQ(plays[0].published, "Nora Vale - a");
    EXPECT_EQ(plays[0].outcomes, (std::vector<TargetOutcome>{{"Server 1", true, ""}}));
    EXPECT_EQ(plays[0].start.local.minute, 1) << "the time its line gives";
    EXPECT_EQ(plays[0].durationSeconds, 210);
    EXPECT_EQ(plays[1].start, startAt(clock.wallNow())) << "seen beginning: now";
}

TEST_F(PlayRecorderTest, PlaysFoundLateWereNotPublishedAndLastUntilTheNext)
{
    clock.advanceTo({2026, 12, 12, 21, 10, 0});
    recorder.playBegan(lineOf("A", 10, {2026, 12, 12, 21, 0, 0}), "", PlayRecorder::Seen::Late);
    recorder.playBegan(lineOf("B", 20, {2026, 12, 12, 21, 3, 0}), "", PlayRecorder::Seen::Late);
    recorder.playBegan(lineOf("C", 30, {2026, 12, 12, 21, 7, 30}), "Nora Vale - C", PlayRecorder::Seen::Playing);

    const std::vector<PlayRecord> plays = store.inOrder();
    ASSERT_EQ(plays.size(), 3u);
    for (const auto& [play, minute, duration] : {std::tuple{plays[0], 0, 180}, {plays[1], 3, 270}})
        EXPECT_TRUE(play.caughtUp && play.published.empty() && play.start.local.minute == minute &&
                    play.durationSeconds == duration)
            << play.title;
    EXPECT_FALSE(plays[2].caughtUp);
    EXPECT_EQ(plays[2].published, "Nora Vale - C");
}

// The hour the clocks go back: each play keeps the offset of its own instant.
TEST_F(PlayRecorderTest, APlayInTheRepeatedHourKeepsItsOwnOffset)
{
    ::tv::test::FakeClock autumn{{2026, 11, 1, 1, 20, 0}, -240};
    PlayRecorder onAutumnNight{store, runner, autumn, std::make_unique<::tv::test::FakeTimer>(loop), log};
    const auto summer = onAutumnNight.playBegan({"A", "1", "MUSIC"}, "a");
    autumn.advance(30 * 60'000);
    autumn.setUtcOffset(-300);
    const auto winter = onAutumnNight.playBegan({"B", "2", "MUSIC"}, "b");

    const PlayRecord first = store.kept.at(summer);
    const PlayRecord second = store.kept.at(winter);
    EXPECT_EQ(first.start.utcOffsetMinutes, -240);
    EXPECT_EQ(second.start.utcOffsetMinutes, -300);
    EXPECT_EQ(second.start.local.hour, 0) << "01:50 EDT is 00:50 EST";
    EXPECT_EQ(second.start.utcMs - first.start.utcMs, 30 * 60'000);
    EXPECT_EQ(first.durationSeconds, 1800);
}

// What a server answered may quote a password: the history keeps it masked, as the activity log does.
TEST_F(PlayRecorderTest, KeepsNoSecretOfWhatItIsTold)
{
    log.secrets().hold("Password0", "hackme-2026");
    const auto id = recorder.playBegan({"Nora Vale", "Harbour Lights", "MUSIC"}, "a");
    recorder.targetOutcome(id, "Server 1", false, "400 GET /admin.cgi?pass=hackme%2D2026&mode=updinfo");

    EXPECT_EQ(store.kept.at(id).outcomes[0].detail, "400 GET /admin.cgi?pass=****&mode=updinfo");
}

TEST_F(PlayRecorderTest, KeepsTheFirstAndHighestCountOfEachRowAndWritesOnlyChanges)
{
    recorder.playBegan({"Mira Okafor", "Slow River", "MUSIC"}, "b");
    for (const auto& [row, count] : {std::pair{0, 12}, {2, 3}, {0, 9}, {0, 15}, {2, 3}, {1, -1}})
        recorder.listenersRead(row, count);
    recorder.serviceListenersRead(7);
    recorder.serviceListenersRead(5);
    const int writes = store.writes;
    recorder.listenersRead(0, 15);
    recorder.serviceListenersRead(6);

    const PlayRecord play = store.inOrder()[0];
    EXPECT_EQ(play.listeners, (std::vector<StreamListeners>{{0, 12, 15}, {2, 3, 3}}));
    EXPECT_EQ(play.serviceListeners, 7);
    EXPECT_EQ(listenersReached(play), 18);
    EXPECT_EQ(store.writes, writes);
}

TEST_F(PlayRecorderTest, OutcomesAndAlbumFactsReachTheirPlayAfterTheNextBegan)
{
    const auto first = recorder.playBegan({"Nora Vale", "Harbour Lights", "MUSIC"}, "a");
    recorder.targetOutcome(first, "Stream 1", true, "");
    const auto second = recorder.playBegan({"Mira Okafor", "Slow River", "MUSIC"}, "b");
    recorder.targetOutcome(first, "Stream 1", false, "login refused (401)");
    recorder.targetOutcome(first, "Web pages", true, "");
    recorder.albumInfoFound(first, "Tides", "Quillfen Records", "GBAYE0601498");
    recorder.albumInfoFound(first, "", "", "");
    recorder.targetOutcome("no such play", "Stream 2", true, "");

    const PlayRecord play = store.kept.at(first);
    EXPECT_EQ(play.outcomes, (std::vector<TargetOutcome>{{"Stream 1", false, "login refused (401)"},
                                                         {"Web pages", true, ""}}));
    EXPECT_EQ(play.album, "Tides");
    EXPECT_EQ(play.label, "Quillfen Records");
    EXPECT_EQ(play.isrc, "GBAYE0601498");
    EXPECT_TRUE(store.kept.at(second).outcomes.empty());
    EXPECT_EQ(store.kept.size(), 2u);
}

// A playout system that tells the album, label, ISRC and length has them kept with the play from its start; the
// album-art lookup, a match by text, fills only what the playout left empty.
TEST_F(PlayRecorderTest, WhatThePlayoutToldIsKeptAndTheLookupFillsOnlyWhatItLacks)
{
    PlaySeen told{"Nora Vale", "Harbour Lights", "MUSIC"};
    told.album = "Tides";
    told.isrc = "GBAYE0601498";
    told.lengthMs = 215'500;
    const auto id = recorder.playBegan(told, "a");
    ASSERT_EQ(store.kept.size(), 1u);
    EXPECT_EQ(store.kept.at(id).album, "Tides");
    EXPECT_EQ(store.kept.at(id).lengthMs, 215'500);

    recorder.albumInfoFound(id, "Tides (Deluxe Edition)", "Quillfen Records", "USQF12600001");

    const PlayRecord play = store.kept.at(id);
    EXPECT_EQ(play.album, "Tides");
    EXPECT_EQ(play.label, "Quillfen Records");
    EXPECT_EQ(play.isrc, "GBAYE0601498");
    EXPECT_EQ(play.lengthMs, 215'500);
    EXPECT_EQ(play.durationSeconds, std::nullopt) << "the time until the next play is not the length";
}

TEST_F(PlayRecorderTest, APlaySeenWhileAWriteIsOnItsWayIsWrittenWithinASecond)
{
    runner.holding = true;
    recorder.playBegan({"Nora Vale", "Harbour Lights", "MUSIC"}, "a");
    clock.advance(100);
    const auto late = recorder.playBegan({"Mira Okafor", "Slow River", "MUSIC"}, "b");
    EXPECT_EQ(runner.queued(), 1u);

    loop.runFor(300);
    runner.holding = false;
    runner.drain();

    EXPECT_TRUE(loop.runUntil([&] { return store.kept.contains(late); }, 1'000));
    EXPECT_LE(clock.monotonicMs() - 100, 1'000);
}

TEST_F(PlayRecorderTest, PlaysWaitWhileTheStoreFailsAndAreWrittenOnceWhenItCanAgain)
{
    store.failure = "database is locked";
    const auto a = recorder.playBegan({"A", "1", "MUSIC"}, "a");
    clock.advance(1'000);
    const auto b = recorder.playBegan({"B", "2", "MUSIC"}, "b");
    clock.advance(1'000);
    const auto c = recorder.playBegan({"C", "3", "MUSIC"}, "c");
    loop.runFor(20'000);
    EXPECT_EQ(recorder.waiting(), 3u);
    EXPECT_EQ(store.writes, 5) << "tried at once, then every " << PlayRecorder::kRetryMs << " ms";

    store.failure.clear();
    loop.runFor(PlayRecorder::kRetryMs);

    EXPECT_EQ(recorder.waiting(), 0u);
    EXPECT_EQ(store.writtenIds, (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(logged.startingWith("The play history cannot be written (database is locked)").size(), 1u);
    EXPECT_TRUE(logged.has("The play history is written again."));
}

TEST_F(PlayRecorderTest, AWriteWhoseAnswerWasLostIsRepeatedUnderTheSameId)
{
    store.loseNextAnswer = true;
    const auto id = recorder.playBegan({"Nora Vale", "Harbour Lights", "MUSIC"}, "a");
    loop.runFor(PlayRecorder::kRetryMs);

    EXPECT_EQ(store.writtenIds, (std::vector<std::string>{id, id}));
    EXPECT_EQ(store.kept.size(), 1u);
    EXPECT_EQ(recorder.waiting(), 0u);
}

TEST_F(PlayRecorderTest, AtMostSoManyPlaysWaitAndTheDroppedOnesAreCounted)
{
    store.failure = "disk full";
    const std::size_t extra = 3;
    for (std::size_t i = 0; i < PlayRecorder::kMostWaiting + extra; ++i)
        recorder.playBegan({"Artist", std::to_string(i), "MUSIC"}, "x");
    EXPECT_EQ(recorder.waiting(), PlayRecorder::kMostWaiting);

    store.failure.clear();
    loop.runFor(PlayRecorder::kRetryMs + 60 * PlayRecorder::kTickMs);

    EXPECT_EQ(store.kept.size(), PlayRecorder::kMostWaiting);
    EXPECT_EQ(store.inOrder().front().title, std::to_string(extra));
    EXPECT_EQ(logged.startingWith("The play history keeps no more than").size(), 1u);
    EXPECT_TRUE(logged.has("The play history is written again; 3 plays that waited were dropped."));
}

TEST_F(PlayRecorderTest, RemovesOldPlaysOnceADayOnlyWhenAskedTo)
{
    loop.runFor(3 * PlayRecorder::kTickMs);
    EXPECT_TRUE(store.removals.empty());

    store.removedEachTime = 4;
    recorder.keepDays(30);
    loop.runFor(PlayRecorder::kRetentionEveryMs - 1'000);
    EXPECT_EQ(store.removals, (std::vector<Day>{Day{sys_days{today()} - days{30}}}));
    EXPECT_TRUE(logged.has("The play history removed 4 plays older than 30 days."));

    loop.runFor(2'000);
    ASSERT_EQ(store.removals.size(), 2u);
    EXPECT_EQ(store.removals[1], Day{sys_days{today()} - days{29}});
}

TEST_F(PlayRecorderTest, FinishingWritesWhatWaits)
{
    runner.holding = true;
    const auto id = recorder.playBegan({"Nora Vale", "Harbour Lights", "MUSIC"}, "a");
    recorder.finish();
    EXPECT_TRUE(store.kept.contains(id));
    EXPECT_EQ(recorder.waiting(), 0u);
}

// A store that holds its first write until the test lets it go.
class HeldStore final : public HistoryStore {
public:
    std::string where() const override { return "held"; }
    void write(std::span<const PlayRecord> plays) override
    {
        if (m_first) {
            m_first = false;
            entered.set_value();
            release.get_future().wait();
        }
        written += plays.size();
    }
    PlayList plays(Day, Day) override { return {}; }
    std::uint64_t removeBefore(Day) override { return 0; }

    std::promise<void> entered;
    std::promise<void> release;
    std::size_t written = 0;

private:
    bool m_first = true;
};

TEST(PlayRecorderOnAThread, PublishingGoesOnWhileTheStoreHoldsAWrite)
{
    ::tv::test::FakeClock clock;
    ::tv::test::FakeEventLoop loop{clock};
    ::tv::test::TempFolder folder;
    ListBox list;
    ActivityLog log{list, clock, folder.path()};
    HeldStore store;
    JobThread runner;
    PlayRecorder recorder{store, runner, clock, std::make_unique<::tv::test::FakeTimer>(loop), log};

    recorder.playBegan({"Nora Vale", "Harbour Lights", "MUSIC"}, "a");
    store.entered.get_future().wait();
    // The window's thread goes on with the next play while the first write hangs.
    recorder.playBegan({"Mira Okafor", "Slow River", "MUSIC"}, "b");
    recorder.listenersRead(0, 5);
    EXPECT_EQ(recorder.waiting(), 2u);

    store.release.set_value();
    recorder.finish();
    EXPECT_EQ(recorder.waiting(), 0u);
}

} // namespace
} // namespace tv::history
