/*
 * Exercises PlayedLogReader, built inside WindowParts over a fake platform whose clock, settings,
 * dialogs and event loop the tests drive and inspect. The fixture points the reader at a temporary
 * folder, the fake clock's day picks the file under logs, and tests write that file with
 * playedLogLine. The groups cover the path rule and the folder picker, change detection by file
 * length, and what LatestInfo returns and collects into the recent list. They also cover how
 * missing or unreadable logs are reported to the activity list or a dialog, and memory limits
 * checked in child processes with a capped address space.
 */
#include "playlog/played_log_reader.h"
#include "main_window/window_parts.h"

#include "activity_messages.h"
#include "child_process.h"
#include "fake_platform.h"
#include "played_log.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace tv {
namespace {

namespace fs = std::filesystem;
using Items = std::vector<std::string>;

using test::playedLogLine;

// The four lines that LatestInfo adds to the activity list on each call that finds no log file;
// tests compare whole lists against it.
const Items kMissingLogLines{"**PlayedLogPath Does Not exist!**", "To repair, go to the configure menu...",
                             "And use Find/Change Cartwell Path.",
                             "If Cartwell is Running, waiting for mlog creation..."};

// Today is the 12th: the reader looks for logs/12.mlog under the Cartwell folder.
class ReaderTest : public ::testing::Test {
protected:
    // LoadCategories reads the reject list from the settings, so rows that store another list must
    // call it again after writing the setting. setCartwellPath builds the log path from the fake
    // clock's current day.
    void SetUp() override
    {
        rules.LoadCategories();
        reader.setCartwellPath(cartwell.path().string());
    }

    fs::path logFile() const { return cartwell / "logs/12.mlog"; }
    void writeLog(const std::string& bytes) const { cartwell.write("logs/12.mlog", bytes); }
    // The messages of the activity log, without their time.
    Items activity() const { return test::activityMessages(window.ui.lstHistory); }

    // Declaration order is construction order: parts takes fake's services and program's path, so
    // both must be declared above it, and the references below bind into parts once it exists.
    test::TempFolder program;
    test::TempFolder cartwell;
    test::FakePlatform fake;
    WindowParts parts{fake.services, fake.windowDialogs, program.path()};
    WindowContext& window = parts.window;
    SongRules& rules = parts.rules;
    PlayedLogReader& reader = parts.reader;
};

// ---- Where the log lies ----

struct DayRow {
    int day;
    std::string file;
};

void PrintTo(const DayRow& row, std::ostream* out)
{
    *out << row.day << " -> " << row.file;
}

class DayRuleTest : public ::testing::TestWithParam<DayRow> {};

// Builds its own parts instead of using ReaderTest, because the day comes from the fake clock
// given at construction.
TEST_P(DayRuleTest, TheLogIsNamedAfterTheDayOfTheMonth)
{
    test::TempFolder program;
    test::FakePlatform fake({2026, 3, GetParam().day, 10, 0, 0});
    WindowParts parts{fake.services, fake.windowDialogs, program.path()};
    WindowContext& window = parts.window;
    PlayedLogReader& reader = parts.reader;

    // A folder that never exists is enough, since building the path reads no file.
    reader.setCartwellPath("/opt/cartwell");

    const std::string expected = (fs::path("/opt/cartwell") / "logs" / GetParam().file).string();
    // Setting the path updates four places: the stored folder, the built log path, the label
    // caption and the stored setting.
    EXPECT_EQ(reader.CartwellPath(), "/opt/cartwell");
    EXPECT_EQ(reader.PlayedLogPath(), expected);
    EXPECT_EQ(window.ui.lbllogpath.caption(), expected);
    EXPECT_EQ(fake.settings.values["CartwellPath"], "/opt/cartwell");
}

// Day numbers are not zero-padded, so day 5 gives 5.mlog; the rows include both ends of the month.
INSTANTIATE_TEST_SUITE_P(Days, DayRuleTest,
                         ::testing::Values(DayRow{5, "5.mlog"}, DayRow{15, "15.mlog"}, DayRow{1, "1.mlog"},
                                           DayRow{31, "31.mlog"}));

TEST_F(ReaderTest, ThePathMovesToTheNewDayWhenRebuilt)
{
    // Moving the clock alone leaves the cached path on the old day; only rebuildPlayedLogPath
    // moves it.
    fake.clock.advanceTo({2026, 12, 13, 0, 0, 1});
    EXPECT_EQ(reader.PlayedLogPath(), logFile().string());
    reader.rebuildPlayedLogPath();
    EXPECT_EQ(reader.PlayedLogPath(), (cartwell / "logs/13.mlog").string());
}

// An empty file exists; a missing file, a folder and an empty path do not.
TEST_F(ReaderTest, AFileExistsWhenItsLengthCanBeRead)
{
    writeLog("");
    EXPECT_TRUE(PlayedLogReader::FileExists(logFile()));
    EXPECT_FALSE(PlayedLogReader::FileExists(cartwell / "logs/13.mlog"));
    EXPECT_FALSE(PlayedLogReader::FileExists(cartwell / "logs"));
    EXPECT_FALSE(PlayedLogReader::FileExists(""));
}

// ---- Noticing growth ----

TEST_F(ReaderTest, LogChangedFollowsTheLengthAlone)
{
    EXPECT_FALSE(reader.LogChanged()); // missing
    EXPECT_FALSE(reader.LogLastChanged().has_value());

    writeLog("");
    EXPECT_FALSE(reader.LogChanged()); // the length still equals the start value 0

    fake.clock.advance(1500);
    writeLog("abc");
    // A length change from 0 to 3 is a change, and the clock time at that moment, 1500, becomes
    // LogLastChanged; the next call, with no change in length, is false.
    EXPECT_TRUE(reader.LogChanged());
    EXPECT_EQ(reader.LogLastChanged(), 1500);
    EXPECT_FALSE(reader.LogChanged());

    writeLog("xyz"); // rewritten, same length: not seen
    EXPECT_FALSE(reader.LogChanged());

    fake.clock.advance(500);
    // A shrink from 3 to 2 counts as well, because any difference in length is a change, not only
    // growth.
    writeLog("ab");
    EXPECT_TRUE(reader.LogChanged());
    EXPECT_EQ(reader.LogLastChanged(), 2000);

    fake.clock.advance(500);
    // markLogChanged stamps the current clock time without looking at the file.
    reader.markLogChanged();
    EXPECT_EQ(reader.LogLastChanged(), 2500);
}

TEST_F(ReaderTest, LengthsBeyondFourGibibytesAreNotConfused)
{
    writeLog("0123456789");
    // The first call records 10 as the known length.
    ASSERT_TRUE(reader.LogChanged());
    // Sparse: costs no disk. A 32-bit length would take this for 10 bytes again.
    fs::resize_file(logFile(), (std::uintmax_t{1} << 32) + 10);
    EXPECT_TRUE(reader.LogChanged());
    fs::resize_file(logFile(), 10);
    // Going back to 10 from the huge length is a change as well.
    EXPECT_TRUE(reader.LogChanged());
}

// ---- Reading the newest item and the recent items ----

struct LogRow {
    // Defaults for properCase and rejectList let most rows give only their first four values.
    LogRow(std::string name, std::string log, std::string expected, Items recent, bool properCase = false,
           std::optional<std::string> rejectList = std::nullopt)
        : name(std::move(name)), log(std::move(log)), expected(std::move(expected)), recent(std::move(recent)),
          properCase(properCase), rejectList(std::move(rejectList))
    {
    }

    std::string name;
    std::string log;
    std::string expected;
    Items recent;
    bool properCase;
    std::optional<std::string> rejectList; // the stored list, when not the default
};

void PrintTo(const LogRow& row, std::ostream* out)
{
    *out << row.name;
}

class LatestInfoTest : public ReaderTest, public ::testing::WithParamInterface<LogRow> {};

TEST_P(LatestInfoTest, GivesTheNewestAcceptedItemAndTheRecentOnes)
{
    const LogRow& row = GetParam();
    // A stored reject list takes effect only after LoadCategories runs again.
    if (row.rejectList) {
        fake.settings.values["CatListToReject"] = *row.rejectList;
        rules.LoadCategories();
    }
    rules.setProperCase(row.properCase);
    writeLog(row.log);

    // Seeded with a stale entry, to show that LatestInfo replaces the list's contents rather than
    // adding to them.
    Items recent{"stale"};
    EXPECT_EQ(reader.LatestInfo(&recent), row.expected);
    EXPECT_EQ(recent, row.recent);
    // A null list is allowed and must not change the returned text.
    EXPECT_EQ(reader.LatestInfo(nullptr), row.expected);
    EXPECT_TRUE(fake.dialogs.messages.empty());
}

// From the rows: the newest accepted line wins, and rejected lines are passed over backwards. A
// category is rejected when one of its slash-separated pieces equals a listed name as a whole,
// ignoring case and surrounding blanks, and a single-byte category matches a name typed in UTF-8.
// The newest text is trimmed while recent items keep their blanks, proper case handles UTF-8 and
// single-byte text, and lines without tabs, items with no artist and no title, and binary data
// give nothing.
INSTANTIATE_TEST_SUITE_P(
    Logs, LatestInfoTest,
    ::testing::Values(
        LogRow{"OneMusicLine", playedLogLine("Artist", "Song", "MUSIC/POP"), "Artist - Song", {"Artist - Song"}},
        LogRow{"NewestRejectedGivesTheLineBefore",
               playedLogLine("A1", "S1", "MUSIC/POP") + playedLogLine("Newsman", "Headlines", "MUSIC/NEWS"), "A1 - S1",
               {"A1 - S1"}},
        LogRow{"RejectionIgnoresCase", playedLogLine("A1", "S1", "MUSIC/POP") + playedLogLine("N", "H", "music/ news "), "A1 - S1",
               {"A1 - S1"}},
        LogRow{"WholeNamesOnly", playedLogLine("A1", "S1", "MUSIC/NEWSY"), "A1 - S1", {"A1 - S1"}},
        LogRow{"BareCategoryIsNocatForTheNewestOnly",
               playedLogLine("A1", "S1", "MUSIC/ROCK") + playedLogLine("A2", "S2", "POP"), "A2 - S2", {"A1 - S1"}, false,
               "POP/NEWS"},
        LogRow{"NoFinalNewlineKeepsTheLastCharacter", "x\tx\tArtist\tSong\t120\tMUSIC/POP", "Artist - Song",
               {"Artist - Song"}},
        LogRow{"TitleAsLastField", "x\tx\tArtist\tSong\r\n", "Artist - Song", {"Artist - Song"}},
        LogRow{"TitleAsLastFieldWithoutNewline", "x\tx\tArtist\tSong", "Artist - Song", {"Artist - Song"}},
        LogRow{"EmptyFile", "", "", {}},
        LogRow{"OnlyANewline", "\r\n", "", {}},
        LogRow{"EveryLineRejected", playedLogLine("I", "D", "ID/X") + playedLogLine("N", "W", "MUSIC/NEWS"), "", {}},
        LogRow{"NoArtistAndNoTitleIsNoItem", playedLogLine("A1", "S1", "MUSIC/POP") + playedLogLine("", "", "MUSIC/POP"), "A1 - S1",
               {"A1 - S1"}},
        LogRow{"BlankArtistAndTitleIsNoItem", playedLogLine("A1", "S1", "MUSIC/POP") + playedLogLine("  ", " ", "MUSIC/POP"),
               "A1 - S1", {"A1 - S1"}},
        LogRow{"OnlyEmptyItems", playedLogLine("", "", "MUSIC/POP") + playedLogLine("", "", "POP"), "", {}},
        LogRow{"OnlyATitle", playedLogLine("", "Song", "MUSIC/POP"), " - Song", {" - Song"}},
        LogRow{"BinaryLog", std::string("\x00\xFF\x7F\x80\x01\x02\x03\x04\xFE\n\x10\x20\x30", 13), "", {}},
        LogRow{"LastLineWithoutTab", playedLogLine("A1", "S1", "MUSIC/POP") + "garbage\r\n", "A1 - S1", {"A1 - S1"}},
        LogRow{"ProperCase", playedLogLine("the BEATLES", "let it be", "MUSIC/POP"), "The Beatles - Let It Be",
               {"The Beatles - Let It Be"}, true},
        LogRow{"ProperCaseOff", playedLogLine("the BEATLES", "let it be", "MUSIC/POP"), "the BEATLES - let it be",
               {"the BEATLES - let it be"}},
        LogRow{"ProperCaseUtf8", playedLogLine("\xC3\x89" "COLE", "des FEMMES", "MUSIC/POP"), "\xC3\x89" "cole - Des Femmes",
               {"\xC3\x89" "cole - Des Femmes"}, true},
        LogRow{"ProperCaseCp1252", playedLogLine("\xC9" "COLE", "des FEMMES", "MUSIC/POP"), "\xC9" "cole - Des Femmes",
               {"\xC9" "cole - Des Femmes"}, true},
        LogRow{"Cp1252CategoryAgainstATypedName",
               playedLogLine("A1", "S1", "MUSIC/POP") + playedLogLine("W", "X", "MUSIC/m\xE9t\xE9o"),
               "A1 - S1", {"A1 - S1"}, false, "M\xC3\x89T\xC3\x89O"},
        LogRow{"LinesWithoutTabs", "just some text\r\nmore text\r\n", "", {}},
        LogRow{"FewerFields", "x\tx\tArtist\r\n", "Artist - ", {"Artist - "}},
        LogRow{"NulByte", playedLogLine(std::string("ar\0tist", 7), "song", "MUSIC/POP"), std::string("Ar\0Tist - Song", 14),
               {std::string("Ar\0Tist - Song", 14)}, true},
        LogRow{"BlanksKeptInTheRecentItems", playedLogLine("  Artist ", " Song ", "MUSIC/POP"), "Artist - Song",
               {"  Artist  -  Song "}},
        LogRow{"TrailingEmptyLineIsSkipped", playedLogLine("A1", "S1", "MUSIC/POP") + "\r\n", "A1 - S1", {"A1 - S1"}},
        LogRow{"LfOnlyLines", "x\tx\tA1\tS1\tMUSIC/POP\nx\tx\tA2\tS2\tMUSIC/NEWS\n", "A1 - S1", {"A1 - S1"}}),
    [](const ::testing::TestParamInfo<LogRow>& info) { return info.param.name; });

struct HistoryRow {
    int count;
    int oldestLine;
};

void PrintTo(const HistoryRow& row, std::ostream* out)
{
    *out << "count " << row.count << " from line " << row.oldestLine;
}

class HundredLineLogTest : public ReaderTest {
protected:
    // 100 lines; every fourth is news.
    void SetUp() override
    {
        ReaderTest::SetUp();
        std::string log;
        for (int i = 0; i < 100; ++i)
            log += playedLogLine('A' + std::to_string(i), 'S' + std::to_string(i), i % 4 == 0 ? "MUSIC/NEWS" : "MUSIC/POP");
        writeLog(log);
    }
};

class HistoryWindowTest : public HundredLineLogTest, public ::testing::WithParamInterface<HistoryRow> {};

TEST_P(HistoryWindowTest, CoversTheLastCountPlusOneLinesNewestFirst)
{
    rules.setSongHistoryCount(static_cast<std::int16_t>(GetParam().count));
    Items expected;
    for (int i = 99; i >= GetParam().oldestLine; --i)
        if (i % 4 != 0)
            expected.push_back('A' + std::to_string(i) + " - S" + std::to_string(i));

    Items recent;
    EXPECT_EQ(reader.LatestInfo(&recent), "A99 - S99");
    EXPECT_EQ(recent, expected);
}

INSTANTIATE_TEST_SUITE_P(Counts, HistoryWindowTest,
                         ::testing::Values(HistoryRow{20, 79}, HistoryRow{0, 99}, HistoryRow{5, 94},
                                           HistoryRow{99, 0}, HistoryRow{500, 0}));

// The count is read from the stored setting when LatestInfo runs. A value that is not a number, or
// is negative, empties the recent list without a dialog and leaves the newest text unchanged.
TEST_F(HundredLineLogTest, ACountThatCannotBeReadGivesNoRecentItems)
{
    for (const std::string stored : {"many", "-3"}) {
        fake.settings.values["SongHistoryCount"] = stored;
        Items recent{"stale"};
        EXPECT_EQ(reader.LatestInfo(&recent), "A99 - S99") << stored;
        EXPECT_TRUE(recent.empty()) << stored;
    }
    EXPECT_TRUE(fake.dialogs.messages.empty());
}

// ---- A log that is not there or cannot be read ----

// ---- Telling the items apart ----

TEST_F(ReaderTest, EachLineIsAnItemOfItsOwnWhereverItsSongRepeats)
{
    // Reads the log and returns the PlayIdentity of the newest accepted line; the check inside
    // catches a read that found nothing.
    const auto place = [this] {
        EXPECT_NE(reader.LatestInfo(nullptr), "");
        return reader.LatestSong()->identity;
    };
    writeLog(playedLogLine("Nora Vale", "Harbour Lights", "MUSIC/POP"));
    const PlayIdentity first = place();
    EXPECT_EQ(reader.LatestSong()->categories, "MUSIC/POP");
    EXPECT_EQ(place(), first) << "the same line read again";

    // The same song appended as a new line gets a new identity, so the line's position is part of
    // it.
    test::appendToLog(logFile(), playedLogLine("Nora Vale", "Harbour Lights", "MUSIC/POP"));
    const PlayIdentity again = place();
    EXPECT_NE(again, first) << "the song again, on a line of its own";

    test::appendToLog(logFile(), playedLogLine("Station", "Ident", "JINGLE/ID"));
    // A rejected line leaves the newest accepted line, and therefore its identity, unchanged.
    EXPECT_EQ(place(), again) << "a rejected line is no item";

    writeLog(playedLogLine("Mira Okafor", "Slow Rivers", "MUSIC/POP"));
    const PlayIdentity rewritten = place();
    // Same offset but other bytes gives another identity, so the offset alone does not decide it.
    EXPECT_EQ(rewritten.offset, first.offset);
    EXPECT_NE(rewritten, first) << "another line where the first stood";

    fake.clock.advanceTo({2026, 12, 13, 0, 0, 1});
    reader.rebuildPlayedLogPath();
    cartwell.write("logs/13.mlog", playedLogLine("Mira Okafor", "Slow Rivers", "MUSIC/POP"));
    // Identical bytes at the same offset in the next day's file still differ, so the file is part
    // of the identity too.
    EXPECT_NE(place(), rewritten) << "the same bytes in the next day's log";
}

TEST_F(ReaderTest, AMissingLogIsReportedOnEveryCall)
{
    Items recent{"kept"};
    EXPECT_EQ(reader.LatestInfo(&recent), "");
    // A missing log leaves the caller's list untouched, unlike a read failure, which empties it.
    EXPECT_EQ(recent, Items{"kept"});
    EXPECT_EQ(activity(), kMissingLogLines);
    // The window's Timer2 is left enabled after a missing log is reported.
    EXPECT_TRUE(window.Timer2->enabled());

    EXPECT_EQ(reader.LatestInfo(nullptr), "");
    // Nothing is remembered between calls: the second call adds four more lines.
    EXPECT_EQ(activity().size(), 2 * kMissingLogLines.size());
}

TEST_F(ReaderTest, AFolderInPlaceOfTheLogCountsAsMissing)
{
    fs::create_directories(logFile()); // cannot be read as a file, even by root
    // The marker file in the program folder turns read failures into dialogs. A folder still
    // raises none, because it counts as missing rather than as a failed read.
    program.write("ocxok.txt", "");
    EXPECT_EQ(reader.LatestInfo(nullptr), "");
    EXPECT_EQ(activity(), kMissingLogLines);
    // A folder has no file length, so it never counts as a change.
    EXPECT_FALSE(reader.LogChanged());
    EXPECT_TRUE(fake.dialogs.messages.empty());
}

TEST_F(ReaderTest, AReadFailureGivesNoTextAndIsLoggedOnceUntilTheLogReadsAgain)
{
    // Opens like a file of length 0, but reading its first bytes fails.
    if (!fs::exists("/proc/self/mem"))
        GTEST_SKIP() << "needs /proc/self/mem";
    fs::create_directories(cartwell / "logs");
    fs::create_symlink("/proc/self/mem", logFile());
    // The failure line gives a fixed prefix, the log's path and the system's error text.
    const std::string failureLine = "**Unable to read the played log!** " + logFile().string() + ": Input/output error";

    Items recent{"stale"};
    EXPECT_EQ(reader.LatestInfo(&recent), "");
    EXPECT_TRUE(recent.empty());
    EXPECT_EQ(reader.LatestInfo(nullptr), "");
    // Two failing calls leave one activity line, because the failure is remembered.
    EXPECT_EQ(activity(), Items{failureLine});
    EXPECT_TRUE(fake.dialogs.messages.empty());

    fs::remove(logFile());
    writeLog(playedLogLine("A", "B", "MUSIC/POP"));
    // A successful read clears the remembered failure, so the next failure is logged again.
    EXPECT_EQ(reader.LatestInfo(nullptr), "A - B");
    fs::remove(logFile());
    fs::create_symlink("/proc/self/mem", logFile());
    EXPECT_EQ(reader.LatestInfo(nullptr), "");
    EXPECT_EQ(activity(), (Items{failureLine, failureLine}));
}

TEST_F(ReaderTest, AReadFailureIsShownWhileTheMarkerFileExists)
{
    if (!fs::exists("/proc/self/mem"))
        GTEST_SKIP() << "needs /proc/self/mem";
    fs::create_directories(cartwell / "logs");
    fs::create_symlink("/proc/self/mem", logFile());
    // The marker file that turns a read failure into a dialog.
    program.write("ocxok.txt", "");

    EXPECT_EQ(reader.LatestInfo(nullptr), "");
    ASSERT_EQ(fake.dialogs.messages.size(), 1u);
    // The prompt gives the error code and its text, and the title names the method that failed.
    EXPECT_EQ(fake.dialogs.messages[0].prompt, "5 Input/output error");
    EXPECT_EQ(fake.dialogs.messages[0].title, "Failed in LatestInfo");
}

TEST_F(ReaderTest, ALogWithoutReadPermissionGivesNoText)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    writeLog(playedLogLine("A", "B", "MUSIC/POP"));
    // Removing all permissions makes opening fail for anyone except root, which the check above
    // skips.
    fs::permissions(logFile(), fs::perms::none);
    EXPECT_EQ(reader.LatestInfo(nullptr), "");
    EXPECT_EQ(activity(), Items{"**Unable to read the played log!** " + logFile().string() + ": Permission denied"});
}

TEST_F(ReaderTest, ALogRewrittenWhileReadGivesWhatWasRead)
{
    std::string content;
    for (int i = 0; i < 200; ++i)
        content += playedLogLine("A", "B", "MUSIC/POP");
    writeLog(content);
    // Every prefix of the log reads as one of these.
    const auto readable = [](const std::string& text) { return text == "A - B" || text == "A - " || text.empty(); };

    std::atomic<bool> stop{false};
    // Rewrites the whole log from empty again and again in flushed 97-byte pieces, so the reader
    // meets many lengths, including lines cut midway.
    std::thread playout([&] {
        while (!stop) {
            std::ofstream out(logFile(), std::ios::binary | std::ios::trunc);
            for (std::size_t at = 0; at < content.size() && !stop; at += 97) {
                const std::size_t piece = std::min<std::size_t>(97, content.size() - at);
                out.write(content.data() + at, static_cast<std::streamsize>(piece));
                out.flush();
            }
        }
    });
    // 300 reads race the writer. Each result must match the text of a whole line or of a line cut
    // short: "A - " is a line cut before its title, and an empty result is a cut before any
    // artist.
    for (int call = 0; call < 300; ++call) {
        Items recent;
        const std::string result = reader.LatestInfo(&recent);
        EXPECT_TRUE(readable(result)) << result;
        EXPECT_TRUE(std::all_of(recent.begin(), recent.end(), readable)) << ::testing::PrintToString(recent);
    }
    // The writer is stopped and joined before the fixture removes the folder.
    stop = true;
    playout.join();
}

TEST_F(ReaderTest, AHundredMegabyteLogGivesItsNewestItems)
{
    std::string block;
    // About one megabyte of rejected lines, written 100 times below, so only the two lines at the
    // end are accepted.
    while (block.size() < 1'000'000)
        block += playedLogLine("Filler", "Song", "MUSIC/NEWS");
    {
        fs::create_directories(logFile().parent_path());
        std::ofstream out(logFile(), std::ios::binary);
        for (int i = 0; i < 100; ++i)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        out << playedLogLine("Older", "One", "MUSIC/POP") << playedLogLine("Last", "One", "MUSIC/POP");
    }
    ASSERT_GT(fs::file_size(logFile()), 100'000'000u);

    Items recent;
    EXPECT_EQ(reader.LatestInfo(&recent), "Last - One");
    // The rejected filler gives no items, so the list holds just the two accepted lines, newest
    // first.
    EXPECT_EQ(recent, (Items{"Last - One", "Older - One"}));
    // The first LogChanged sees the length move from 0.
    EXPECT_TRUE(reader.LogChanged());
}

// ---- Hostile logs ----

// The address space this process holds now, from /proc/self/status.
std::optional<std::size_t> addressSpaceBytes()
{
    // Reads word by word until it finds the VmSize key, whose value is in kilobytes, and skips the
    // rest of every other line. Gives nullopt when the file cannot be read or has no such key.
    std::ifstream status("/proc/self/status");
    std::string key;
    std::size_t kilobytes = 0;
    while (status >> key) {
        if (key == "VmSize:" && status >> kilobytes)
            return kilobytes * 1024;
        status.ignore(4096, '\n');
    }
    return std::nullopt;
}

// Runs `work` in a child process whose address space may grow by `headroom`
// bytes at most.
bool holdsWithin(std::size_t headroom, const std::function<bool()>& work)
{
    return test::holdsInChild(
        [headroom] {
            // HostileLogTest skips when /proc/self/status is missing, so the optional has a value
            // here. The soft and hard limits are both set to the current size plus headroom.
            const rlim_t limit = *addressSpaceBytes() + headroom;
            const rlimit bound{limit, limit};
            setrlimit(RLIMIT_AS, &bound);
        },
        work);
}

class HostileLogTest : public ReaderTest {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#endif
        if (!addressSpaceBytes())
            GTEST_SKIP() << "needs /proc/self/status";
        ReaderTest::SetUp();
    }
};

// A line of ten megabytes of one byte, between a head and a tail; made in
// the test, so that no row holds it in memory beforehand.
struct HostileRow {
    std::string name;
    std::string head;
    char filler;
    std::string tail;
    std::string expected;

    // 10u << 20 is 10 × 1,048,576 = 10,485,760 filler bytes.
    std::string log() const { return head + std::string(10u << 20, filler) + tail; }
};

void PrintTo(const HostileRow& row, std::ostream* out)
{
    *out << row.name;
}

class HostileLineTest : public HostileLogTest, public ::testing::WithParamInterface<HostileRow> {};

// Three times the log and 30 MB more: every piece of a line as a string of
// its own would take twenty times the log and more.
TEST_P(HostileLineTest, ReadsWithinAFewTimesTheLogsSize)
{
    const HostileRow& row = GetParam();
    std::size_t size = 0;
    {
        // Scoped so that this copy is released before the child starts.
        const std::string log = row.log();
        size = log.size();
        writeLog(log);
    }
    // For a log of about 10 MiB, the headroom is about 30 MiB for three times the log plus the
    // fixed 30 MiB.
    EXPECT_TRUE(holdsWithin(3 * size + (30u << 20), [&] {
        Items recent;
        return reader.LatestInfo(&recent) == row.expected;
    }));
}

// Tabs and EmptyLines are lines or runs with no item and give nothing. In Categories, the huge
// category field made only of slashes matches no rejected name, so A - B is still accepted.
INSTANTIATE_TEST_SUITE_P(Lines, HostileLineTest,
                         ::testing::Values(HostileRow{"Tabs", "", '\t', "", ""}, HostileRow{"Slashes", "", '/', "", ""},
                                           HostileRow{"Categories", "x\tx\tA\tB\t", '/', "\r\n", "A - B"},
                                           HostileRow{"EmptyLines", "", '\n', "", ""}),
                         [](const ::testing::TestParamInfo<HostileRow>& info) { return info.param.name; });

TEST_F(HostileLogTest, ATenMegabyteArtistIsReadWithinAFewTimesTheLogsSize)
{
    writeLog("x\tx\t" + std::string(10u << 20, 'a') + "\tB\tMUSIC/POP");
    EXPECT_TRUE(holdsWithin(3 * (10u << 20) + (30u << 20), [&] {
        Items recent;
        const std::string text = reader.LatestInfo(&recent);
        // The text is the whole 10 MiB artist followed by " - B", which is four bytes, and the
        // recent list holds that single item.
        return text.size() == (10u << 20) + 4 && text.substr(text.size() - 4) == " - B" && recent.size() == 1;
    }));
}

// A log of a long day: written a line at a time, and larger than the 64 MB
// heap a thread's malloc arena reserves, so no memory this process freed
// before can hold it.
void writeLongLog(const fs::path& file, const std::string& newest)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    // written counts 32 per line until it reaches 96 MiB, so 3,145,728 lines are written.
    for (std::size_t written = 0; written < (96u << 20); written += 32)
        out << playedLogLine("Artist", "Song", "MUSIC/POP");
    out << newest;
}

// The newest items are read from the log's end: a log that grows all day
// costs no more to read for its thousandth song than for its first.
TEST_F(HostileLogTest, TheNewestItemsOfALongLogAreReadFromItsEndInLittleMemory)
{
    writeLongLog(logFile(), playedLogLine("Last", "One", "MUSIC/POP"));
    // A count of 2 covers three lines: the newest and the two before it.
    rules.setSongHistoryCount(2);
    // 20 MiB of headroom is far below the 96 MiB log, so this passes only if the reader does not
    // hold the whole log in memory.
    EXPECT_TRUE(holdsWithin(20u << 20, [&] {
        Items recent;
        const std::string text = reader.LatestInfo(&recent);
        return text == "Last - One" && recent == Items{"Last - One", "Artist - Song", "Artist - Song"} &&
               activity().empty();
    }));
}

TEST_F(HostileLogTest, NoMemoryToReadTheLogGivesNoTextAndEndsNothing)
{
    // Only rejected lines after the first: the newest item is at the log's start.
    {
        fs::create_directories(logFile().parent_path());
        std::ofstream out(logFile(), std::ios::binary);
        out << playedLogLine("First", "Song", "MUSIC/POP");
        for (std::size_t written = 0; written < (96u << 20); written += 32)
            out << playedLogLine("Newsman", "Headlines", "MUSIC/NEWS");
    }
    // The only accepted line lies about 96 MiB back, more than the 20 MiB allowed. The reader must
    // log "Out of memory" once, return no text, clear the list and keep running, since the lambda
    // has to return true.
    EXPECT_TRUE(holdsWithin(20u << 20, [&] {
        Items recent{"stale"};
        const std::string text = reader.LatestInfo(&recent);
        const Items lines = activity();
        return text.empty() && recent.empty() && lines.size() == 1 &&
               lines[0] == "**Unable to read the played log!** " + logFile().string() + ": Out of memory";
    }));
}

// ---- Pausing over rejected lines ----

TEST_F(ReaderTest, ALongRunOfRejectedLinesPausesOnlyForTheFirstOnes)
{
    std::string log = playedLogLine("First", "Song", "MUSIC/POP");
    for (int i = 0; i < 100'000; ++i)
        log += playedLogLine("Jingle", "Id", "JINGLE/ID");
    writeLog(log);

    const std::int64_t before = fake.clock.monotonicMs();
    Items recent;
    EXPECT_EQ(reader.LatestInfo(&recent), "First - Song");
    EXPECT_TRUE(recent.empty());
    // The fake clock moves only by the pauses: each of the first kPausedRejectedLines rejected
    // lines costs kRejectedLinePauseMs, and the rest cost nothing.
    EXPECT_EQ(fake.clock.monotonicMs() - before,
              PlayedLogReader::kPausedRejectedLines * PlayedLogReader::kRejectedLinePauseMs);
    EXPECT_EQ(fake.loop.waitCalls(), 100'000); // events still run after every rejected line
}

TEST_F(ReaderTest, ANestedCallReturnsNothingAndLeavesItsCollection)
{
    writeLog(playedLogLine("A1", "S1", "MUSIC/POP") + playedLogLine("Newsman", "Headlines", "MUSIC/NEWS"));
    Items nested{"kept"};
    std::string nestedResult = "not run";
    // The posted call runs inside an event wait of the outer call while that call pauses over the
    // rejected news line.
    fake.loop.post([&] { nestedResult = reader.LatestInfo(&nested); }, 5);

    Items recent;
    EXPECT_EQ(reader.LatestInfo(&recent), "A1 - S1");
    // A call made while another is running returns empty text and leaves its list as it was.
    EXPECT_EQ(nestedResult, "");
    EXPECT_EQ(nested, Items{"kept"});
    EXPECT_EQ(recent, Items{"A1 - S1"});
    EXPECT_EQ(reader.LatestInfo(nullptr), "A1 - S1"); // the guard is clear again
}

TEST_F(ReaderTest, QuittingStopsTheScan)
{
    writeLog(playedLogLine("A1", "S1", "MUSIC/POP") + playedLogLine("N", "1", "MUSIC/NEWS") + playedLogLine("N", "2", "MUSIC/NEWS") +
             playedLogLine("N", "3", "MUSIC/NEWS"));
    // Quitting becomes true during the first wait over a rejected line.
    fake.loop.post([&] { window.waits.Quitting = true; }, 5);
    EXPECT_EQ(reader.LatestInfo(nullptr), "");
    // The scan stops after that single wait and gives empty text, even though A1 - S1 lies further
    // back.
    EXPECT_EQ(fake.loop.waitCalls(), 1);
}

// ---- Choosing the folder ----

TEST_F(ReaderTest, ThePathCannotChangeWhileUploading)
{
    window.run.Uploading = true;
    // While uploading, the menu shows only the busy message.
    reader.mnuCartwellPath_Click();

    ASSERT_EQ(fake.dialogs.messages.size(), 1u);
    EXPECT_EQ(fake.dialogs.messages[0].prompt, "Currently uploading data!");
    EXPECT_EQ(fake.dialogs.messages[0].title, "Busy at the moment, please try again soon");
    EXPECT_EQ(fake.dialogs.messages[0].icon, platform::Icon::Information);
    EXPECT_TRUE(fake.dialogs.folderPrompts.empty());
}

TEST_F(ReaderTest, ChangingThePathAsksFirstThenShowsThePicker)
{
    // Queued answers and folders are consumed in order: first the question, then the picker.
    fake.dialogs.answers.push_back(platform::Answer::Yes);
    fake.dialogs.folders.push_back("/srv/cartwell");
    reader.mnuCartwellPath_Click();

    ASSERT_EQ(fake.dialogs.messages.size(), 1u);
    // The prompt shows the current folder between CR-LF line breaks.
    EXPECT_EQ(fake.dialogs.messages[0].prompt,
              "The Current CartwellPath is: \r\n" + cartwell.path().string() + "\r\nDo you really want to change it?");
    EXPECT_EQ(fake.dialogs.messages[0].title, "Really Change Path?");
    EXPECT_EQ(fake.dialogs.messages[0].buttons, platform::Buttons::YesNoCancel);
    ASSERT_EQ(fake.dialogs.folderPrompts.size(), 1u);
    EXPECT_EQ(fake.dialogs.folderPrompts[0].first, "Point Trackvane to the Cartwell folder on your system.");
    EXPECT_EQ(fake.dialogs.folderPrompts[0].second, "Trackvane needs to know where to look for the 12.mlog file.");

    // The new folder takes effect in the same four places as setCartwellPath.
    const std::string expected = (fs::path("/srv/cartwell") / "logs" / "12.mlog").string();
    EXPECT_EQ(reader.CartwellPath(), "/srv/cartwell");
    EXPECT_EQ(reader.PlayedLogPath(), expected);
    EXPECT_EQ(window.ui.lbllogpath.caption(), expected);
    EXPECT_EQ(fake.settings.values["CartwellPath"], "/srv/cartwell");
}

TEST_F(ReaderTest, AnyAnswerButYesKeepsThePath)
{
    // No and Cancel each stop after the question, before the picker is shown.
    for (const platform::Answer answer : {platform::Answer::No, platform::Answer::Cancel}) {
        fake.dialogs.answers.push_back(answer);
        reader.mnuCartwellPath_Click();
    }
    EXPECT_EQ(fake.dialogs.messages.size(), 2u);
    EXPECT_TRUE(fake.dialogs.folderPrompts.empty());
    EXPECT_EQ(reader.CartwellPath(), cartwell.path().string());
}

TEST_F(ReaderTest, CancellingThePickerKeepsThePath)
{
    // A cancelled picker, giving nullopt, and an empty folder name both leave the path and the
    // stored setting as they were.
    fake.dialogs.answers.push_back(platform::Answer::Yes);
    fake.dialogs.folders.push_back(std::nullopt);
    fake.dialogs.answers.push_back(platform::Answer::Yes);
    fake.dialogs.folders.push_back("");
    reader.mnuCartwellPath_Click();
    reader.mnuCartwellPath_Click();

    EXPECT_EQ(fake.dialogs.folderPrompts.size(), 2u);
    EXPECT_EQ(reader.CartwellPath(), cartwell.path().string());
    EXPECT_EQ(fake.settings.values["CartwellPath"], cartwell.path().string());
}

TEST_F(ReaderTest, AnEmptyPathGoesStraightToThePicker)
{
    // With an empty path nothing is asked first, so no message is shown.
    reader.setCartwellPath("");
    fake.dialogs.folders.push_back("/srv/cartwell");
    reader.mnuCartwellPath_Click();
    EXPECT_TRUE(fake.dialogs.messages.empty());
    EXPECT_EQ(reader.CartwellPath(), "/srv/cartwell");
}

} // namespace
} // namespace tv
