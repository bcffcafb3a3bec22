#include "playlog/played_log_reader.h"
#include "main_window/window_parts.h"
#include "playlog/song_rules.h"
#include "shell/text.h"

#include "fake_platform.h"
#include "temp_folder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace tv;

// A day log of `lines` items, every fifth one rejected, the newest accepted.
std::string dayLog(int lines)
{
    std::string log;
    for (int i = 0; i < lines; ++i) {
        const bool news = i % 5 == 0 && i != lines - 1;
        log += "12:00:00\t" + std::to_string(i) + "\tThe ARTIST " + std::to_string(i) + "\tSong TITLE " +
               std::to_string(i) + "\t180\t" + (news ? "MUSIC/NEWS" : "MUSIC/POP") + "\r\n";
    }
    return log;
}

// One call as the update run makes it: proper case on, 20 recent items.
void BM_LatestInfo(benchmark::State& state)
{
    test::TempFolder program;
    test::TempFolder cartwell;
    test::FakePlatform fake;
    WindowParts parts{fake.services, fake.windowDialogs, program.path()};
    SongRules& rules = parts.rules;
    PlayedLogReader& reader = parts.reader;
    rules.LoadCategories();
    rules.setProperCase(true);
    rules.setSongHistoryCount(20);
    reader.setCartwellPath(cartwell.path().string());
    const std::string log = dayLog(static_cast<int>(state.range(0)));
    cartwell.write("logs/12.mlog", log);

    std::vector<std::string> recent;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.LatestInfo(&recent));
        benchmark::DoNotOptimize(recent.data());
    }
    if (recent.empty())
        state.SkipWithError("no recent items");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(log.size()));
}
BENCHMARK(BM_LatestInfo)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

void BM_ProperCase(benchmark::State& state, const std::string& text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(text::properCase(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK_CAPTURE(BM_ProperCase, ascii, std::string("the BEATLES - let it be (REMASTERED 2009)"));
BENCHMARK_CAPTURE(BM_ProperCase, utf8,
                  std::string("\xC3\x89" "DITH PIAF - NON, JE NE REGRETTE RIEN (\xC3\x89" "DITION)"));
BENCHMARK_CAPTURE(BM_ProperCase, cp1252, std::string("\xC9" "DITH PIAF - NON, JE NE REGRETTE RIEN (\xC9" "DITION)"));

} // namespace

BENCHMARK_MAIN();
