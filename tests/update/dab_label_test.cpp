// The DAB+ Dynamic Label goes out at the start of each run: the song with its DL Plus tags, a text that is no
// song without them, the same song again untouched, and a file that cannot be written told once.
#include "update_cycle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tv::test {
namespace {

using ::testing::HasSubstr;

class DabLabelTest : public ::testing::Test {
protected:
    DabLabelTest()
    {
        cycle.activate(0);
        cycle.platform.settings.values["DlsFile"] = label.string();
    }

    std::string written() const { return readFile(label); }
    static std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    UpdateCycle cycle;
    std::filesystem::path label = cycle.folder.path() / "dls.txt";
};

TEST_F(DabLabelTest, TheSongGoesOutWithItsTagsAndATextWithoutThem)
{
    cycle.appendItem("Nora Vale", "Harbour Lights");
    cycle.expectPublish(0, "Nora Vale - Harbour Lights");
    ASSERT_TRUE(cycle.run());
    EXPECT_EQ(written(), "##### parameters { #####\n"
                         "DL_PLUS=1\n"
                         "DL_PLUS_ITEM_TOGGLE=1\n"
                         "DL_PLUS_ITEM_RUNNING=1\n"
                         "DL_PLUS_TAG=4 0 8\n"
                         "DL_PLUS_TAG=1 12 13\n"
                         "##### parameters } #####\n"
                         "Nora Vale - Harbour Lights\n");
    EXPECT_TRUE(std::filesystem::exists(cycle.folder.path() / "dls.txt.REQUEST_DLS_REREAD"));

    std::filesystem::remove(label);
    cycle.expectPublish(0, "Nora Vale - Harbour Lights");
    ASSERT_TRUE(cycle.run());
    EXPECT_FALSE(std::filesystem::exists(label)) << "the same song again is not written again";

    cycle.expectPublish(0, "Station ID");
    ASSERT_TRUE(cycle.run("Station ID"));
    EXPECT_THAT(written(), HasSubstr("DL_PLUS_ITEM_RUNNING=0\n"));
    EXPECT_THAT(written(), ::testing::Not(HasSubstr("DL_PLUS_TAG")));
    EXPECT_THAT(written(), ::testing::EndsWith("Station ID\n"));
}

TEST_F(DabLabelTest, AFolderThatIsNotThereIsToldOnceWhileTheServersAreServed)
{
    cycle.platform.settings.values["DlsFile"] = (cycle.folder.path() / "missing" / "dls.txt").string();
    cycle.appendItem("Nora Vale", "Harbour Lights");
    cycle.expectPublish(0, "Nora Vale - Harbour Lights");
    ASSERT_TRUE(cycle.run());
    cycle.appendItem("Ann Other", "Second Song");
    cycle.expectPublish(0, "Ann Other - Second Song");
    ASSERT_TRUE(cycle.run());
    int told = 0;
    for (const std::string& line : cycle.logged.lines())
        told += line.starts_with("DAB+ label not written: ") ? 1 : 0;
    EXPECT_EQ(told, 1);
}

} // namespace
} // namespace tv::test
