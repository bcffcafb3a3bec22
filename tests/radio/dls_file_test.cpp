#include "radio/dls_file.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tv {
namespace {

const RadioTextRules kDynamicLabel{"{artist} - {title}", RadioCharset::Utf8, kDynamicLabelLimit};

TEST(DlsFileContent, StartsWithTheDlPlusParametersOfTheSong)
{
    const RadioText text = makeRadioText({"Bj\xC3\xB6rk", "J\xC3\xB3ga", ""}, true, kDynamicLabel, false);
    EXPECT_EQ(dlsFileContent(text, true), "##### parameters { #####\n"
                                          "DL_PLUS=1\n"
                                          "DL_PLUS_ITEM_TOGGLE=1\n"
                                          "DL_PLUS_ITEM_RUNNING=1\n"
                                          "DL_PLUS_TAG=4 0 4\n"
                                          "DL_PLUS_TAG=1 8 3\n"
                                          "##### parameters } #####\n"
                                          "Bj\xC3\xB6rk - J\xC3\xB3ga\n");
}

TEST(DlsFileContent, ATextThatIsNoSongIsNotRunningAndUntagged)
{
    const RadioText text = makeRadioText({"", "", "Radio Trackvane"}, false, kDynamicLabel, true);
    EXPECT_EQ(dlsFileContent(text, true), "##### parameters { #####\n"
                                          "DL_PLUS=1\n"
                                          "DL_PLUS_ITEM_TOGGLE=1\n"
                                          "DL_PLUS_ITEM_RUNNING=0\n"
                                          "##### parameters } #####\n"
                                          "Radio Trackvane\n");
}

TEST(DlsFileContent, WithoutDlPlusIsTheTextAlone)
{
    const RadioText text = makeRadioText({"Abba", "Waterloo", ""}, true, kDynamicLabel, false);
    EXPECT_EQ(dlsFileContent(text, false), "Abba - Waterloo\n");
}

TEST(WriteDlsFile, ReplacesTheFileAndAsksTheEncoderToReadItAgain)
{
    const test::TempFolder folder;
    const std::filesystem::path file = folder / "dls.txt";
    EXPECT_EQ(writeDlsFile(file, "first\n"), "");
    EXPECT_EQ(folder.read("dls.txt"), "first\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "dls.txt.REQUEST_DLS_REREAD"));

    std::filesystem::remove(folder / "dls.txt.REQUEST_DLS_REREAD");
    EXPECT_EQ(writeDlsFile(file, "second\n"), "");
    EXPECT_EQ(folder.read("dls.txt"), "second\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "dls.txt.REQUEST_DLS_REREAD"));

    // Nothing is left beside them: the temporary file became the file.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++files;
    EXPECT_EQ(files, 2);
}

TEST(WriteDlsFile, TellsAFolderItCannotWriteAndThrowsNothing)
{
    const test::TempFolder folder;
    folder.write("plain-file", "x");
    for (const std::filesystem::path& file :
         {folder / "missing" / "dls.txt", folder / "plain-file" / "dls.txt", std::filesystem::path("/proc/dls.txt")}) {
        std::string failure;
        EXPECT_NO_THROW(failure = writeDlsFile(file, "text\n"));
        EXPECT_NE(failure.find(file.string()), std::string::npos) << failure;
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

} // namespace
} // namespace tv
