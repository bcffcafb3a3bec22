#include "shell/activity_log.h"

#include "fake_clock.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tv {
namespace {

class ActivityLogTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    test::FakeClock clock{{2026, 12, 12, 21, 5, 3}};
    ListBox list;
    ActivityLog log{list, clock, folder.path()};
};

TEST_F(ActivityLogTest, EntriesFollowEachOtherOnTheTrailingBlank)
{
    log.LogActivity("Quillfen Trackvane Started.");
    EXPECT_EQ(folder.read("log.txt"), "12/12/2026 21:05:03    Quillfen Trackvane Started.\r\n ");

    clock.advance(1000);
    log.LogActivity("second");
    EXPECT_EQ(folder.read("log.txt"),
              "12/12/2026 21:05:03    Quillfen Trackvane Started.\r\n12/12/2026 21:05:04    second\r\n ");

    ASSERT_EQ(list.count(), 2u);
    EXPECT_EQ(list.items()[1], "21:05:04      second");
    EXPECT_EQ(list.selectedIndex(), 1);
}

TEST_F(ActivityLogTest, AFileAtTheLimitStaysAndOneByteMoreStartsAgain)
{
    folder.write("log.txt", std::string(ActivityLog::kMaxFileBytes, 'x'));
    log.LogActivity("kept");
    EXPECT_GT(std::filesystem::file_size(folder / "log.txt"), ActivityLog::kMaxFileBytes);

    log.LogActivity("fresh");
    EXPECT_EQ(folder.read("log.txt"), "12/12/2026 21:05:03    fresh\r\n ");
}

TEST_F(ActivityLogTest, TheListIsEmptiedWhenItHoldsMoreThanAThousand)
{
    for (int i = 0; i < 1001; ++i)
        list.addItem("old");
    log.LogActivity("next");
    ASSERT_EQ(list.count(), 1u);
    EXPECT_EQ(list.items()[0], "21:05:03      next");

    ListBox full;
    ActivityLog other{full, clock, folder.path()};
    for (int i = 0; i < 1000; ++i)
        full.addItem("old");
    other.LogActivity("1001st");
    EXPECT_EQ(full.count(), 1001u);
}

TEST_F(ActivityLogTest, AnUnwritableFileStillShowsTheLine)
{
    std::filesystem::create_directory(folder / "log.txt"); // cannot be opened as a file, even by root
    log.LogActivity("shown anyway");
    ASSERT_EQ(list.count(), 1u);

    ListBox elsewhere;
    ActivityLog missingFolder{elsewhere, clock, folder / "no" / "such" / "folder"};
    missingFolder.LogActivity("also shown");
    EXPECT_EQ(elsewhere.count(), 1u);
}

} // namespace
} // namespace tv
