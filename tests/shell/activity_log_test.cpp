/*
 * Checks that ActivityLog stamps each message with the fake clock's time and writes it both to
 * log.txt in the given folder and to the list box. The file moves to log.old.txt once it is past
 * kMaxFileBytes and is kept for its owner alone. Messages are cut to one line and held secrets are
 * masked. A file that cannot be written still leaves the line shown.
 */
#include "shell/activity_log.h"

#include "fake_clock.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tv {
namespace {

class ActivityLogTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    test::FakeClock clock{{2026, 12, 12, 21, 5, 3}};
    ListBox list;
    // Members are built in the order declared, so the folder, clock and list already exist when
    // the log takes them.
    ActivityLog log{list, clock, folder.path()};
};

TEST_F(ActivityLogTest, EntriesFollowEachOtherOnTheTrailingBlank)
{
    log.LogActivity("Quillfen Trackvane Started.");
    // A file line is the full date and time, four spaces, the message and CRLF, and the file ends
    // in one blank.
    EXPECT_EQ(folder.read("log.txt"), "12/12/2026 21:05:03    Quillfen Trackvane Started.\r\n ");

    // advance counts milliseconds: 1000 moves the stamp on by one second, as the second entry
    // shows.
    clock.advance(1000);
    log.LogActivity("second");
    // The second entry is written where the trailing blank stood, so the file still ends in
    // exactly one blank.
    EXPECT_EQ(folder.read("log.txt"),
              "12/12/2026 21:05:03    Quillfen Trackvane Started.\r\n12/12/2026 21:05:04    second\r\n ");

    ASSERT_EQ(list.count(), 2u);
    // The list shows only the time, six spaces and the message, and the newest line becomes the
    // selected one.
    EXPECT_EQ(list.items()[1], "21:05:04      second");
    EXPECT_EQ(list.selectedIndex(), 1);
}

TEST_F(ActivityLogTest, AFileAtTheLimitStaysAndOneByteMoreStartsAgain)
{
    // A file of exactly kMaxFileBytes is not past the limit: the entry is appended and the file
    // grows beyond it.
    folder.write("log.txt", std::string(ActivityLog::kMaxFileBytes, 'x'));
    log.LogActivity("kept");
    EXPECT_GT(std::filesystem::file_size(folder / "log.txt"), ActivityLog::kMaxFileBytes);

    // Now the file is past the limit, so this entry starts a new file holding only itself.
    log.LogActivity("fresh");
    EXPECT_EQ(folder.read("log.txt"), "12/12/2026 21:05:03    fresh\r\n ");
}

TEST_F(ActivityLogTest, PastTheLimitTheFileBecomesTheOldOneReplacingThePrevious)
{
    // Rotation overwrites any earlier log.old.txt with the whole full file.
    folder.write("log.old.txt", "the record before");
    const std::string full(ActivityLog::kMaxFileBytes + 1, 'x');
    folder.write("log.txt", full);
    log.LogActivity("fresh");
    EXPECT_EQ(folder.read("log.old.txt"), full);
    EXPECT_EQ(folder.read("log.txt"), "12/12/2026 21:05:03    fresh\r\n ");
}

TEST_F(ActivityLogTest, AFloodOfReplyLinesIsOneEntryAndTheRecordStays)
{
    log.LogActivity("before");
    std::string reply;
    for (int i = 0; i < 200'000; ++i)
        reply += "junk line " + std::to_string(i) + "\r\n";
    // The reply is cut to its first line and a count of the other 199999, so nothing is rotated to
    // log.old.txt.
    log.LogActivity(reply);
    EXPECT_EQ(folder.read("log.txt"), "12/12/2026 21:05:03    before\r\n"
                                      "12/12/2026 21:05:03    junk line 0 (and 199999 more lines)\r\n ");
    EXPECT_FALSE(std::filesystem::exists(folder / "log.old.txt"));
}

struct LinesRow {
    const char* name;
    std::string message;
    std::string entry;
};

// Lets test output name a row by its name instead of printing its text.
void PrintTo(const LinesRow& row, std::ostream* os)
{
    *os << row.name;
}

class ActivityLogLines : public ActivityLogTest, public ::testing::WithParamInterface<LinesRow> {};

TEST_P(ActivityLogLines, AMessageOfManyLinesIsItsFirstLineAndACount)
{
    std::vector<std::string> echoed;
    log.setEcho([&echoed](const std::string& line) { echoed.push_back(line); });
    log.LogActivity(GetParam().message);
    EXPECT_EQ(folder.read("log.txt"), "12/12/2026 21:05:03    " + GetParam().entry + "\r\n ");
    EXPECT_EQ(list.items().at(0), "21:05:03      " + GetParam().entry);
    EXPECT_EQ(echoed, std::vector<std::string>{GetParam().entry});
}

// Each of \n, \r and \r\n ends a line, so a\nb\rc\r\nd is four lines and reports three more. Empty
// lines count, a line end at the very end adds none, and a lone line end leaves an empty entry. A
// second line shaped like a log entry never reaches the file as a line of its own.
INSTANTIATE_TEST_SUITE_P(
    Messages, ActivityLogLines,
    ::testing::Values(LinesRow{"OneLine", "530 Login incorrect.", "530 Login incorrect."},
                      LinesRow{"TwoLines", "first\r\nsecond", "first (and 1 more line)"},
                      LinesRow{"EveryKindOfLineEnd", "a\nb\rc\r\nd", "a (and 3 more lines)"},
                      LinesRow{"EmptyLinesCount", "a\r\n\r\n\r\nb", "a (and 3 more lines)"},
                      LinesRow{"ALineEndAtTheEndStartsNoLine", "a\r\nb\r\n", "a (and 1 more line)"},
                      LinesRow{"ForgedEntryStaysInItsLine", "x\r\n12/12/2026 21:05:03    Server updated",
                               "x (and 1 more line)"},
                      LinesRow{"OnlyALineEnd", "\r\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActivityLogTest, NoLineShowsAHeldSecretInAnyForm)
{
    std::vector<std::string> echoed;
    log.setEcho([&echoed](const std::string& line) { echoed.push_back(line); });
    // The held secret becomes **** wherever it appears, plain or in a percent-encoded spelling, in
    // the file, the list and the echo alike.
    log.secrets().hold("WebPassword", "hunter22");
    log.LogActivity("530 user x pass hunter22 (hunter%32%32)");
    const std::string masked = "530 user x pass **** (****)";
    EXPECT_EQ(folder.read("log.txt"), "12/12/2026 21:05:03    " + masked + "\r\n ");
    EXPECT_EQ(list.items().at(0), "21:05:03      " + masked);
    EXPECT_EQ(echoed, std::vector<std::string>{masked});
}

#ifndef _WIN32
TEST_F(ActivityLogTest, TheFileIsForItsOwnerAlone)
{
    using std::filesystem::perms;
    log.LogActivity("new file");
    EXPECT_EQ(std::filesystem::status(folder / "log.txt").permissions(), perms::owner_read | perms::owner_write);

    // Wider rights set on the file are narrowed back on the next write, and the earlier entry is
    // kept.
    std::filesystem::permissions(folder / "log.txt", perms::owner_read | perms::owner_write | perms::group_read |
                                                         perms::others_read | perms::others_write);
    log.LogActivity("older file");
    EXPECT_EQ(std::filesystem::status(folder / "log.txt").permissions(), perms::owner_read | perms::owner_write);
    EXPECT_EQ(folder.read("log.txt"),
              "12/12/2026 21:05:03    new file\r\n12/12/2026 21:05:03    older file\r\n ");
}

TEST_F(ActivityLogTest, AFullFileOthersCouldReadBecomesTheOldOneForItsOwnerAlone)
{
    using std::filesystem::perms;
    const std::string full(ActivityLog::kMaxFileBytes + 1, 'x');
    folder.write("log.txt", full);
    // The rotated file keeps none of the group and other rights it had.
    std::filesystem::permissions(folder / "log.txt", perms::owner_read | perms::owner_write | perms::group_read |
                                                         perms::others_read);
    log.LogActivity("fresh");
    EXPECT_EQ(folder.read("log.old.txt"), full);
    EXPECT_EQ(std::filesystem::status(folder / "log.old.txt").permissions(), perms::owner_read | perms::owner_write);
    EXPECT_EQ(std::filesystem::status(folder / "log.txt").permissions(), perms::owner_read | perms::owner_write);
}
#endif

TEST_F(ActivityLogTest, TheListIsEmptiedWhenItHoldsMoreThanAThousand)
{
    // 1001 lines is more than a thousand, so the list is emptied before the new line is added.
    for (int i = 0; i < 1001; ++i)
        list.addItem("old");
    log.LogActivity("next");
    ASSERT_EQ(list.count(), 1u);
    EXPECT_EQ(list.items()[0], "21:05:03      next");

    ListBox full;
    ActivityLog other{full, clock, folder.path()};
    // Exactly 1000 lines is not more than a thousand: the list keeps them and grows to 1001.
    for (int i = 0; i < 1000; ++i)
        full.addItem("old");
    other.LogActivity("1001st");
    EXPECT_EQ(full.count(), 1001u);
}

TEST_F(ActivityLogTest, AnUnwritableFileStillShowsTheLine)
{
    std::filesystem::create_directory(folder / "log.txt"); // cannot be opened as a file, even by root
    // The line still reaches the list when the file cannot be opened, and logging does not throw.
    log.LogActivity("shown anyway");
    ASSERT_EQ(list.count(), 1u);

    ListBox elsewhere;
    ActivityLog missingFolder{elsewhere, clock, folder / "no" / "such" / "folder"};
    missingFolder.LogActivity("also shown");
    EXPECT_EQ(elsewhere.count(), 1u);
}

} // namespace
} // namespace tv
