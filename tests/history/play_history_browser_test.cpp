// The "Play History..." window's side in the program, with the window scripted: the plays of the days asked,
// newest first, the filter, and the export in the report formats.
#include "history/history_settings.h"
#include "history/play_history_browser.h"
#include "history/play_journal.h"
#include "history/sqlite_history_store.h"

#include "fake_event_loop.h"
#include "fake_timer.h"
#include "memory_store.h"
#include "scripted_play_history_window.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>

namespace tv::history {

void PrintTo(const PlayRow& row, std::ostream* os)
{
    *os << row.start << " | " << row.duration << " | " << row.artist << " | " << row.title << " | " << row.album
        << " | " << row.listeners << " | " << row.targets;
}

namespace {

using namespace std::chrono;

const Day kYesterday{year{2026}, December, day{11}};
const Day kToday{year{2026}, December, day{12}};

PlayRecord play(const std::string& id, platform::LocalDateTime start, const std::string& artist,
                const std::string& title)
{
    PlayRecord record;
    record.id = id;
    record.start = startAt(start, 60);
    record.artist = artist;
    record.title = title;
    record.published = artist + " - " + title;
    return record;
}

class PlayHistoryBrowserTest : public ::testing::Test {
protected:
    PlayHistoryBrowserTest()
    {
        PlayRecord harbour = play("harbour", {2026, 12, 11, 10, 0, 0}, "Nora Vale", "Harbour Lights");
        harbour.album = "Harbour";
        harbour.durationSeconds = 200;
        harbour.listeners = {{1, 3, 7}, {2, 10, 12}};
        harbour.outcomes = {{"Server 1", true, ""}};
        PlayRecord river = play("river", {2026, 12, 12, 9, 0, 0}, "Mira Okafor", "Slow River");
        river.label = "Quillfen Records";
        river.categories = "MUSIC/SOUL";
        river.durationSeconds = 3700;
        river.listeners = {{1, 4, 4}};
        river.outcomes = {{"Server 1", true, ""}, {"Server 2", false, "no answer"}, {"Web pages", true, ""}};
        PlayRecord ingrata = play("ingrata", {2026, 12, 12, 20, 59, 0}, "Caf\xC3\xA9 Tacvba", "Ingrata");
        SqliteHistoryStore(folder.path() / kDefaultFile, "KQFN").write(std::vector{harbour, river, ingrata});
    }

    ::tv::test::FakeClock clock{{2026, 12, 12, 21, 0, 0}};
    ::tv::test::FakeEventLoop loop{clock};
    ::tv::test::TempFolder folder;
    ::tv::test::MemoryStore values = [] {
        ::tv::test::MemoryStore station;
        station.values = {{kStationKey, "KQFN"}, {kTransmissionCategoryKey, "B"}};
        return station;
    }();
    ::tv::test::MemoryStore secrets;
    Settings settings{values, secrets};
    ListBox list;
    ActivityLog log{list, clock, folder.path()};
    PlayHistory history{settings, folder.path(), clock, std::make_unique<::tv::test::FakeTimer>(loop), log};
    MenuItem menuItem;
    PlayHistoryBrowser browser{menuItem, history, settings, clock};
    ::tv::test::ScriptedPlayHistoryWindow window;
};

TEST_F(PlayHistoryBrowserTest, TheMenuItemOpensTheWindowOnTodaysPlaysNewestFirst)
{
    EXPECT_EQ(menuItem.caption(), "Play History...");
    EXPECT_FALSE(menuItem.enabled()) << "no window to open yet";
    menuItem.click();
    EXPECT_EQ(window.shown, 0);

    browser.setWindow(window);
    EXPECT_TRUE(menuItem.enabled());
    std::vector<PlayRow> rows;
    window.operate = [&](PlayHistoryBrowser& shown) {
        EXPECT_EQ(shown.load(shown.today(), shown.today()), "");
        rows = shown.rows("");
    };
    menuItem.click();

    EXPECT_EQ(window.shown, 1);
    EXPECT_EQ(rows, (std::vector<PlayRow>{
                        {"2026-12-12 20:59:00", "", "Caf\xC3\xA9 Tacvba", "Ingrata", "", "", ""},
                        {"2026-12-12 09:00:00", "1:01:40", "Mira Okafor", "Slow River", "", "4",
                         "Server 1, Web pages; not: Server 2"}}));
}

struct FilterRow {
    const char* name;
    const char* filter;
    std::vector<std::string> titles;
};

void PrintTo(const FilterRow& row, std::ostream* os)
{
    *os << row.name;
}

class FilterTest : public PlayHistoryBrowserTest, public ::testing::WithParamInterface<FilterRow> {};

TEST_P(FilterTest, LeavesThePlaysHoldingEveryWord)
{
    ASSERT_EQ(browser.load(kYesterday, kToday), "");
    std::vector<std::string> titles;
    for (const PlayRow& row : browser.rows(GetParam().filter))
        titles.push_back(row.title);
    EXPECT_EQ(titles, GetParam().titles);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, FilterTest,
    ::testing::Values(FilterRow{"None", "", {"Ingrata", "Slow River", "Harbour Lights"}},
                      FilterRow{"Blanks", "  \t ", {"Ingrata", "Slow River", "Harbour Lights"}},
                      FilterRow{"AnyLetterCase", "sLOW", {"Slow River"}},
                      FilterRow{"Album", "harbour", {"Harbour Lights"}},
                      FilterRow{"Label", "quillfen", {"Slow River"}},
                      FilterRow{"Categories", "soul", {"Slow River"}},
                      FilterRow{"AccentedInUtf8", "CAF\xC3\x89", {"Ingrata"}},
                      FilterRow{"EveryWordInSomeField", "mira river", {"Slow River"}},
                      FilterRow{"AWordNoneHolds", "mira harbour", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayHistoryBrowserTest, DaysThatMakeNoListOrAHistoryThatCannotBeReadAreTold)
{
    EXPECT_EQ(browser.load(kToday, kYesterday), "The last day comes before the first.");
    EXPECT_EQ(browser.load(Day{year{2025}, December, day{11}}, kToday), "At most 366 days can be shown at once.");
    EXPECT_TRUE(browser.rows("").empty());
    EXPECT_EQ(browser.load(Day{year{2025}, December, day{12}}, kToday), "");

    folder.write(kDefaultFile, std::string(4096, 'x'));
    PlayHistory broken{settings, folder.path(), clock, std::make_unique<::tv::test::FakeTimer>(loop), log};
    PlayHistoryBrowser reader{menuItem, broken, settings, clock};
    EXPECT_EQ(reader.load(kToday, kToday).rfind("The play history cannot be read: ", 0), 0u);
    EXPECT_TRUE(reader.rows("").empty());
}

TEST_F(PlayHistoryBrowserTest, ExportsWhatTheListShowsAsAReport)
{
    ASSERT_EQ(browser.load(kYesterday, kToday), "");
    EXPECT_EQ(browser.exportName(ReportFormat::SoundExchange), "KQFN20261211_20261212_B.txt");
    EXPECT_EQ(browser.exportName(ReportFormat::Csv), "plays_20261211_20261212.csv");

    const std::filesystem::path csv = folder.path() / "mira.csv";
    const PlayHistoryBrowser::Export mira = browser.exportTo("mira", ReportFormat::Csv, csv);
    EXPECT_TRUE(mira.written);
    EXPECT_EQ(mira.message, "1 plays written to " + csv.string() + ".");
    std::stringstream written;
    written << std::ifstream(csv).rdbuf();
    EXPECT_EQ(written.str().find("2026-12-12,09:00:00,3700,Mira Okafor,Slow River,,Quillfen Records,,MUSIC/SOUL,4,"),
              written.str().find('\n') + 1)
        << written.str();

    const std::filesystem::path report = folder.path() / browser.exportName(ReportFormat::SoundExchange);
    const PlayHistoryBrowser::Export all = browser.exportTo("", ReportFormat::SoundExchange, report);
    EXPECT_EQ(all.message, "3 plays written to " + report.string() +
                               ".\n1 of them have no listener figure and are reported with 0 performances.");

    const PlayHistoryBrowser::Export nowhere =
        browser.exportTo("", ReportFormat::Json, folder.path() / "no such folder" / "plays.json");
    EXPECT_FALSE(nowhere.written);
    EXPECT_EQ(nowhere.message.rfind("The report cannot be written to " + (folder.path() / "no such folder").string(), 0),
              0u);

    // The window's file dialog may point at the history itself: it is left whole.
    for (const std::filesystem::path& own : {folder.path() / kDefaultFile, folder.path() / PlayJournal::kFileName}) {
        const PlayHistoryBrowser::Export over = browser.exportTo("", ReportFormat::Csv, own);
        EXPECT_FALSE(over.written) << own;
        EXPECT_NE(over.message.find("it would replace the play history's file"), std::string::npos) << over.message;
    }
    ASSERT_EQ(browser.load(kYesterday, kToday), "");
    EXPECT_EQ(browser.rows("").size(), 3u);
}

} // namespace
} // namespace tv::history
