/*
 * Checks reading whole files and replacing them atomically. GetFileText returns every byte, gives
 * an empty string for a missing file and throws Failure when the path cannot be read.
 * saveFileAtomically replaces the content, keeps the access rights and leaves no extra file in the
 * folder, even when the write fails.
 */
#include "shell/files.h"

#include "child_process.h"
#include "shell/failure.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>

namespace tv {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The names in a folder: a save must leave nothing of its own behind.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(GetFileText, GivesEveryByteOrNothingForAMissingFile)
{
    test::TempFolder folder;
    const std::string bytes = "a\r\nb\0c\xFF"s;
    folder.write("page.htm", bytes);
    EXPECT_EQ(GetFileText(folder / "page.htm"), bytes);
    // A missing file is not an error: it reads as empty.
    EXPECT_EQ(GetFileText(folder / "missing.htm"), "");
}

TEST(GetFileText, AFileThatCannotBeReadFails)
{
    test::TempFolder folder;
    fs::create_directory(folder / "page.htm");
    EXPECT_THROW(GetFileText(folder / "page.htm"), Failure);
}

TEST(SaveFileAtomically, ReplacesTheBytesAndKeepsTheAccessRights)
{
    test::TempFolder folder;
    folder.write("page.htm", "old page");
    fs::permissions(folder / "page.htm", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    saveFileAtomically(folder / "page.htm", "new\0page"s);

    EXPECT_EQ(folder.read("page.htm"), "new\0page"s);
    EXPECT_EQ(fs::status(folder / "page.htm").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"page.htm"});
}

TEST(SaveFileAtomically, AWriteThatFailsPartWayLeavesTheOldFileWhole)
{
    test::TempFolder folder;
    const std::string old(10'000, 'o');
    folder.write("page.htm", old);
    // The disk takes 4 KiB and no more: the new file is cut short.
    EXPECT_TRUE(test::holdsInChild(
        [] {
            // Passing the file size limit normally sends SIGXFSZ, which ends the process; with the
            // signal ignored, the write fails with EFBIG instead.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
        },
        [&] {
            // True only when the save throws Failure carrying EFBIG.
            try {
                saveFileAtomically(folder / "page.htm", std::string(100'000, 'n'));
                return false;
            } catch (const Failure& failure) {
                return failure.number() == EFBIG;
            }
        }));
    // The old content is untouched and no partly written file remains.
    EXPECT_EQ(folder.read("page.htm"), old);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"page.htm"});
}

TEST(SaveFileAtomically, AFolderThatIsNotThereFails)
{
    test::TempFolder folder;
    EXPECT_THROW(saveFileAtomically(folder / "missing/page.htm", "x"), Failure);
    // Nothing is created in the folder, not even the missing subfolder.
    EXPECT_TRUE(namesIn(folder.path()).empty());
}

} // namespace
} // namespace tv
