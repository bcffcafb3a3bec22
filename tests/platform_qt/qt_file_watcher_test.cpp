#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_file_watcher.h"

#include "modal_driver.h"
#include "run_events.h"
#include "temp_folder.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace tv::platform::qt {
namespace {

namespace fs = std::filesystem;

// Long enough for several coalescing windows to pass without a word.
constexpr int kQuietMs = 5 * QtFileWatcher::kCoalesceMs;

bool runUntil(const std::function<bool()>& done, int limitMs = 3000)
{
    QtEventLoop loop;
    return test::runEventsUntil(loop, done, limitMs);
}

void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

void append(const fs::path& file, const std::string& line = "21:05:03 Artist - Title\r\n")
{
    std::ofstream(file, std::ios::binary | std::ios::app) << line;
}

QString qtPath(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

class QtFileWatcherTest : public ::testing::Test {
protected:
    QtFileWatcherTest() { watcher.setChangeHandler([this] { ++changes; }); }

    bool changeTold()
    {
        return runUntil([this] { return changes > 0; });
    }
    bool quiet()
    {
        runFor(kQuietMs);
        return changes == 0;
    }

    test::TempFolder folder;
    QtFileWatcher watcher;
    int changes = 0;
};

// The folder's entries stay the same: only a watch on the file itself sees this.
TEST_F(QtFileWatcherTest, AppendingToAFileTellsAChange)
{
    append(folder / "played.log");
    watcher.watchFolder(folder.path().string());
    append(folder / "played.log");
    EXPECT_TRUE(changeTold());
}

TEST_F(QtFileWatcherTest, AFileCreatedTellsAChange)
{
    watcher.watchFolder(folder.path().string());
    append(folder / "played.log");
    EXPECT_TRUE(changeTold());
}

TEST_F(QtFileWatcherTest, ABurstOfWritesIsToldOncePerWindowAtMost)
{
    append(folder / "played.log");
    watcher.watchFolder(folder.path().string());
    QtEventLoop loop;
    QElapsedTimer burst;
    burst.start();
    for (int i = 0; i < 100; ++i) {
        append(folder / "played.log");
        loop.wait(0); // each write is seen on its own
    }
    const qint64 burstMs = burst.elapsed();
    runFor(kQuietMs);
    EXPECT_GE(changes, 1);
    EXPECT_LE(changes, burstMs / QtFileWatcher::kCoalesceMs + 2) << "the burst took " << burstMs << " ms";
}

TEST_F(QtFileWatcherTest, AFolderCreatedLaterIsWatchedFromWhenItAppears)
{
    const fs::path station = folder / "station";
    const fs::path logs = station / "logs";
    watcher.watchFolder(logs.string());
    EXPECT_EQ(watcher.watchedFolder(), qtPath(folder.path()));

    fs::create_directory(station);
    append(station / "notes.txt");
    EXPECT_TRUE(runUntil([&] { return watcher.watchedFolder() == qtPath(station); }));
    EXPECT_TRUE(quiet()) << "the stand-in parent's own entries are no change of the folder";

    fs::create_directory(logs);
    EXPECT_TRUE(changeTold());
    EXPECT_EQ(watcher.watchedFolder(), qtPath(logs));

    append(logs / "played.log");
    runFor(kQuietMs);
    changes = 0;
    append(logs / "played.log");
    EXPECT_TRUE(changeTold());
}

TEST_F(QtFileWatcherTest, TheEmptyFolderStopsTheWatch)
{
    append(folder / "played.log");
    watcher.watchFolder(folder.path().string());
    watcher.watchFolder("");
    EXPECT_TRUE(watcher.watchedFolder().isEmpty());
    append(folder / "played.log");
    append(folder / "new.log");
    EXPECT_TRUE(quiet());
}

TEST_F(QtFileWatcherTest, WatchingAnotherFolderStopsTheFirst)
{
    fs::create_directory(folder / "first");
    fs::create_directory(folder / "second");
    append(folder / "first" / "played.log");
    append(folder / "second" / "played.log");
    watcher.watchFolder((folder / "first").string());
    watcher.watchFolder((folder / "second").string());

    append(folder / "first" / "played.log");
    EXPECT_TRUE(quiet());
    append(folder / "second" / "played.log");
    EXPECT_TRUE(changeTold());
}

// The day's log replaced by a new file of the same name while the old one is
// still open: the growth of the new one must be seen, not the old one's.
TEST_F(QtFileWatcherTest, AReplacedFileIsWatchedAgain)
{
    append(folder / "played.log");
    watcher.watchFolder(folder.path().string());
    std::ifstream stillOpen(folder / "played.log");
    append(folder / "played.new");
    fs::rename(folder / "played.new", folder / "played.log");
    EXPECT_TRUE(changeTold());

    runFor(kQuietMs);
    changes = 0;
    append(folder / "played.log");
    EXPECT_TRUE(changeTold());
}

TEST_F(QtFileWatcherTest, TheNewestFileOfABigFolderIsWatched)
{
    const auto lastYear = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    for (int day = 0; day <= QtFileWatcher::kNewestFiles; ++day) {
        const fs::path old = folder / ("a-" + std::to_string(day) + ".log");
        append(old);
        fs::last_write_time(old, lastYear);
    }
    append(folder / "today.log");
    watcher.watchFolder(folder.path().string());
    append(folder / "today.log");
    EXPECT_TRUE(changeTold());
}

TEST_F(QtFileWatcherTest, AChangeWhileTheHandlerWaitsIsToldAfterIt)
{
    append(folder / "played.log");
    watcher.watchFolder(folder.path().string());
    bool inside = false;
    int nested = 0;
    watcher.setChangeHandler([&] {
        nested += inside ? 1 : 0;
        ++changes;
        if (changes > 1)
            return;
        inside = true;
        append(folder / "played.log");
        runFor(kQuietMs);
        inside = false;
    });
    append(folder / "played.log");
    EXPECT_TRUE(runUntil([&] { return changes == 2; }));
    EXPECT_EQ(nested, 0);
}

} // namespace
} // namespace tv::platform::qt
