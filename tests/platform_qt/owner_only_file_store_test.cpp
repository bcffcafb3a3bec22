#include "platform/qt/owner_only_file_store.h"

#include "modal_driver.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace tv::platform::qt {
namespace {

namespace fs = std::filesystem;

class OwnerOnlyFileStoreTest : public ::testing::Test {
protected:
    fs::path file() const { return folder / "sub" / "trackvane.secrets"; }
    QString fileName() const { return QString::fromStdString(file().string()); }
    fs::perms mode() const { return fs::status(file()).permissions() & fs::perms::all; }

    test::TempFolder folder;
};

TEST_F(OwnerOnlyFileStoreTest, TheFileIsOwnerOnlyFromTheFirstWriteOn)
{
    // Even a process that lets everyone read what it creates.
    const mode_t previous = ::umask(0);
    OwnerOnlyFileStore store(fileName());
    store.write("WebPassword", "first");
    EXPECT_EQ(mode(), fs::perms::owner_read | fs::perms::owner_write);
    store.write("Password0", "second");
    EXPECT_EQ(mode(), fs::perms::owner_read | fs::perms::owner_write);
    ::umask(previous);
}

TEST_F(OwnerOnlyFileStoreTest, ABroaderFileIsNarrowedAtTheNextWrite)
{
    OwnerOnlyFileStore store(fileName());
    store.write("WebPassword", "x");
    fs::permissions(file(), fs::perms::all);
    store.write("WebPassword", "y");
    EXPECT_EQ(mode(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(OwnerOnlyFileStoreTest, ValuesSurviveARestartAndRemovalSticks)
{
    const std::string awkward = "p=ss%word\nnext\r\x01\xE9 ";
    {
        OwnerOnlyFileStore store(fileName());
        EXPECT_EQ(store.read("Password1"), std::nullopt);
        store.write("Password1", awkward);
        store.write("365PassWord", "");
        store.write("WebPassword", "gone soon");
        store.remove("WebPassword");
    }
    OwnerOnlyFileStore reopened(fileName());
    EXPECT_EQ(reopened.read("Password1"), std::optional<std::string>(awkward));
    EXPECT_EQ(reopened.read("365PassWord"), std::optional<std::string>(""));
    EXPECT_EQ(reopened.read("WebPassword"), std::nullopt);
}

TEST_F(OwnerOnlyFileStoreTest, RemovingAMissingKeyWritesNothing)
{
    OwnerOnlyFileStore store(fileName());
    store.remove("WebPassword");
    EXPECT_FALSE(fs::exists(file()));
}

} // namespace
} // namespace tv::platform::qt
