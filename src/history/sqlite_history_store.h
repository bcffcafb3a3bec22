#pragma once

#include "history/history_store.h"

#include <filesystem>
#include <memory>
#include <string>

struct sqlite3;

namespace tv::history {

// The plays in an SQLite file (WAL journal, each write synced before it returns). The file carries its schema
// version; an older file is taken forward when opened, a newer one is left untouched and refused.
class SqliteHistoryStore final : public HistoryStore {
public:
    static constexpr int kSchemaVersion = 2;

    // `busyMs`: how long a write waits for a lock another connection holds before it gives up.
    SqliteHistoryStore(std::filesystem::path file, std::string station, int busyMs = 2000);
    ~SqliteHistoryStore() override;
    SqliteHistoryStore(const SqliteHistoryStore&) = delete;
    SqliteHistoryStore& operator=(const SqliteHistoryStore&) = delete;

    std::string where() const override;
    void write(std::span<const PlayRecord> plays) override;
    std::vector<PlayRecord> plays(Day first, Day last) override;
    std::uint64_t removeBefore(Day day) override;

private:
    sqlite3* open();
    void close();
    [[noreturn]] void fail(const std::string& what);
    void migrate(int version);

    std::filesystem::path m_file;
    std::string m_station;
    int m_busyMs;
    sqlite3* m_db = nullptr;
};

} // namespace tv::history
