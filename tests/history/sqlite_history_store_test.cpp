// The SQLite store's own footprint: the plays it keeps are on disk, not in the program's memory.
#include "history/sqlite_history_store.h"

#include "temp_folder.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tv::history {
namespace {

// A station's day and more: the file grows well past the page cache SQLite keeps by default (2 MB).
TEST(SqliteHistoryStoreTest, ItsMemoryStaysSmallHoweverManyPlaysTheFileHolds)
{
    const ::tv::test::TempFolder folder;
    SqliteHistoryStore store(folder / "history.sqlite", "KQFN");
    for (int batch = 0; batch < 20; ++batch) {
        std::vector<PlayRecord> plays(500);
        for (std::size_t i = 0; i < plays.size(); ++i) {
            PlayRecord& play = plays[i];
            play.id = std::to_string(batch) + "-" + std::to_string(i);
            play.start = startAt(platform::LocalDateTime{2026, 12, 12, batch, static_cast<int>(i) / 60 % 60,
                                                         static_cast<int>(i) % 60},
                                 0);
            play.artist = "Nora Vale";
            play.title = std::string(200, 'x');
        }
        store.write(plays);
    }

    std::uintmax_t written = 0;
    for (const char* file : {"history.sqlite", "history.sqlite-wal"})
        written += std::filesystem::file_size(folder / file);
    ASSERT_GT(written, 3u << 20);
    EXPECT_LT(sqlite3_memory_used(), SqliteHistoryStore::kCacheKiB * 1024 + (512 << 10));
}

} // namespace
} // namespace tv::history
