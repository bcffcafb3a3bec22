// The play history on SQLite with a million plays in it (one every three and a half minutes, some six and a
// half years): recording one play, a month's report, opening one day (from the store, and in the window: read,
// listed newest first, filtered), and the file's size.
#include "history/history_settings.h"
#include "history/play_history_browser.h"
#include "history/report_formats.h"
#include "history/sqlite_history_store.h"

#include "fake_event_loop.h"
#include "fake_timer.h"
#include "memory_store.h"
#include "temp_folder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>

namespace {

using namespace tv::history;
using namespace std::chrono;

constexpr int kPlays = 1'000'000;
constexpr int kSecondsApart = 210;
const sys_days kFirstDay{year{2020} / January / 1};

PlayRecord playNumber(int n)
{
    const sys_seconds at = sys_seconds{kFirstDay} + seconds{std::int64_t{n} * kSecondsApart};
    const year_month_day day{floor<days>(at)};
    const hh_mm_ss time{at - floor<days>(at)};
    PlayRecord play;
    play.id = "bench-" + std::to_string(n);
    play.start = startAt(platform::LocalDateTime{static_cast<int>(day.year()), static_cast<int>(unsigned(day.month())),
                                                 static_cast<int>(unsigned(day.day())),
                                                 static_cast<int>(time.hours().count()),
                                                 static_cast<int>(time.minutes().count()),
                                                 static_cast<int>(time.seconds().count())},
                         60);
    play.artist = "Artist " + std::to_string(n % 5000);
    play.title = "A Song Title Of Some Length " + std::to_string(n % 20000);
    play.categories = "MUSIC/POP";
    play.published = play.artist + " - " + play.title;
    play.outcomes = {{"Stream 1", true, ""}, {"Stream 2", true, ""}, {"Web pages", true, ""}};
    play.listeners = {{0, 40 + n % 30, 45 + n % 40}, {1, 3, 5}};
    play.serviceListeners = 12;
    play.durationSeconds = kSecondsApart;
    if (n % 10 < 7) {
        play.album = "An Album " + std::to_string(n % 8000);
        play.label = "Quillfen Records";
        play.isrc = "GBAYE06" + std::to_string(10000 + n % 90000);
    }
    return play;
}

// The history, made once for every benchmark of the run.
struct History {
    History()
    {
        const auto started = steady_clock::now();
        SqliteHistoryStore store(file(), "KQFN");
        std::vector<PlayRecord> batch;
        for (int n = 0; n < kPlays; ++n) {
            batch.push_back(playNumber(n));
            if (batch.size() == 20'000 || n + 1 == kPlays) {
                store.write(batch);
                batch.clear();
            }
        }
        std::printf("history of %d plays made in %.1f s\n", kPlays,
                    duration<double>(steady_clock::now() - started).count());
    }
    std::filesystem::path file() const { return folder / "history.sqlite"; }

    tv::test::TempFolder folder;
};

History& history()
{
    static History made;
    return made;
}

// Middle of the history: December 2022.
const Day kMonthFirst{year{2022}, December, day{1}};
const Day kMonthLast{year{2022}, December, day{31}};

void BM_RecordOnePlay(benchmark::State& state)
{
    SqliteHistoryStore store(history().file(), "KQFN");
    int n = kPlays;
    std::vector<double> ms;
    for (auto _ : state) {
        const PlayRecord play = playNumber(n++);
        const auto started = steady_clock::now();
        store.write(std::span(&play, 1));
        ms.push_back(duration<double, std::milli>(steady_clock::now() - started).count());
    }
    std::nth_element(ms.begin(), ms.begin() + static_cast<long>(ms.size() / 2), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
}
BENCHMARK(BM_RecordOnePlay)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_MonthReport(benchmark::State& state)
{
    SqliteHistoryStore store(history().file(), "KQFN");
    std::size_t plays = 0;
    for (auto _ : state) {
        std::ostringstream out;
        plays = writeReport(out, ReportFormat::Csv, store.plays(kMonthFirst, kMonthLast).plays, {"KQFN", "B"}).plays;
        benchmark::DoNotOptimize(out);
    }
    state.counters["plays"] = static_cast<double>(plays);
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(history().file())) / 1e6;
}
BENCHMARK(BM_MonthReport)->Unit(benchmark::kMillisecond);

void BM_OpenADay(benchmark::State& state)
{
    SqliteHistoryStore store(history().file(), "KQFN");
    std::size_t plays = 0;
    for (auto _ : state)
        plays = store.plays(kMonthFirst, kMonthFirst).plays.size();
    state.counters["plays"] = static_cast<double>(plays);
}
BENCHMARK(BM_OpenADay)->Unit(benchmark::kMillisecond);

// What the "Play History..." window does for a day: the plays read through the history's writing thread, then
// listed newest first, unfiltered and filtered.
void BM_OpenADayInTheWindow(benchmark::State& state)
{
    tv::test::FakeClock clock{{2022, 12, 1, 23, 0, 0}};
    tv::test::FakeEventLoop loop{clock};
    tv::test::MemoryStore values;
    values.values = {{kStationKey, "KQFN"}}; // the history is the program folder's own file
    tv::test::MemoryStore secrets;
    const tv::Settings settings{values, secrets};
    tv::ListBox list;
    tv::ActivityLog log{list, clock, history().folder.path()};
    PlayHistory played{settings, history().folder.path(), clock, std::make_unique<tv::test::FakeTimer>(loop), log};
    tv::MenuItem menuItem;
    PlayHistoryBrowser browser{menuItem, played, settings, clock};
    std::size_t rows = 0;
    std::size_t filtered = 0;
    for (auto _ : state) {
        if (const std::string failed = browser.load(kMonthFirst, kMonthFirst); !failed.empty()) {
            state.SkipWithError(failed.c_str());
            break;
        }
        rows = browser.rows("").size();
        filtered = browser.rows("artist 7 length").size();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["filtered"] = static_cast<double>(filtered);
}
BENCHMARK(BM_OpenADayInTheWindow)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
