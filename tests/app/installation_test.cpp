#include "app/autostart.h"
#include "app/installation.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tv::app {
namespace {

namespace fs = std::filesystem;

class ProgramFolderTest : public ::testing::Test {
protected:
    ProgramFolderTest()
    {
        fs::create_directories(folder / "usr/bin");
        fs::create_directories(folder / "usr/share/trackvane/icons");
        fs::create_directories(folder / "usr/share/trackvane/Help");
        folder.write("usr/share/trackvane/icons/start.ico", "icon");
        folder.write("usr/share/trackvane/Help/ShoutHelp.rtf", "help");
        folder.write("usr/share/trackvane/SongHistory.htm", "shipped page");
    }
    fs::path bin() const { return folder / "usr/bin"; }
    fs::path user() const { return folder / "home/.local/share/trackvane"; }

    test::TempFolder folder;
};

TEST_F(ProgramFolderTest, AnInstalledProgramUsesTheUsersFolderSeededWithoutOverwriting)
{
    fs::create_directories(user());
    folder.write("home/.local/share/trackvane/SongHistory.htm", "the station's own page");

    EXPECT_EQ(chooseProgramFolder(std::nullopt, bin(), user()), user());

    EXPECT_EQ(folder.read("home/.local/share/trackvane/icons/start.ico"), "icon");
    EXPECT_EQ(folder.read("home/.local/share/trackvane/Help/ShoutHelp.rtf"), "help");
    EXPECT_EQ(folder.read("home/.local/share/trackvane/SongHistory.htm"), "the station's own page");
}

TEST_F(ProgramFolderTest, ABuildTreeOrAPortableCopyKeepsTheExecutablesFolder)
{
    fs::create_directories(bin() / "icons");
    folder.write("usr/bin/icons/start.ico", "icon");
    EXPECT_EQ(chooseProgramFolder(std::nullopt, bin(), user()), bin());
    EXPECT_FALSE(fs::exists(user()));
}

TEST_F(ProgramFolderTest, TheFolderGivenAlwaysWins)
{
    EXPECT_EQ(chooseProgramFolder((folder / "chosen").string(), bin(), user()), folder / "chosen");
    EXPECT_FALSE(fs::exists(user()));
}

TEST_F(ProgramFolderTest, WithoutShippedFilesTheExecutablesFolderStays)
{
    fs::remove_all(folder / "usr/share");
    EXPECT_EQ(chooseProgramFolder(std::nullopt, bin(), user()), bin());
}

TEST(DesktopExecArgument, QuotesAndEscapesAsTheEntryFileNeeds)
{
    EXPECT_EQ(desktopExecArgument("/usr/bin/trackvane"), "\"/usr/bin/trackvane\"");
    EXPECT_EQ(desktopExecArgument("/srv/my station/s.ini"), "\"/srv/my station/s.ini\"");
    EXPECT_EQ(desktopExecArgument("a\"b$c`d"), "\"a\\\\\"b\\\\$c\\\\`d\"");
    EXPECT_EQ(desktopExecArgument("a\\b"), "\"a\\\\\\\\b\"");
    EXPECT_EQ(desktopExecArgument("100%"), "\"100%%\"");
}

TEST(Autostart, TheTickWritesAndRemovesTheEntry)
{
    test::TempFolder folder;
    const Autostart autostart(folder / "config/autostart/trackvane.desktop", "\"/usr/bin/trackvane\"");
    EXPECT_FALSE(autostart.on());

    EXPECT_EQ(autostart.set(true), "");
    EXPECT_TRUE(autostart.on());
    const std::string entry = folder.read("config/autostart/trackvane.desktop");
    EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=\"/usr/bin/trackvane\"\n"), std::string::npos);

    EXPECT_EQ(autostart.set(false), "");
    EXPECT_FALSE(autostart.on());
    EXPECT_EQ(autostart.set(false), "");
}

} // namespace
} // namespace tv::app
