#pragma once

#include "history/sql_history_store.h"

#include <filesystem>
#include <memory>
#include <string>

namespace tv::history {

// The plays in an SQLite file (WAL journal, each write synced before it returns), readable by its owner alone.
// The file carries its schema version; an older file is taken forward when opened, a newer one is left
// untouched and refused.
class SqliteHistoryStore final : public SqlHistoryStore {
public:
    static constexpr int kSchemaVersion = PlayTable::kSchemaVersion;
    // The page cache of its connection.
    static constexpr int kCacheKiB = 256;

    // `busyMs`: how long a write waits for a lock another connection holds before it gives up.
    SqliteHistoryStore(std::filesystem::path file, std::string station, int busyMs = 2000);
    ~SqliteHistoryStore() override;
    SqliteHistoryStore(const SqliteHistoryStore&) = delete;
    SqliteHistoryStore& operator=(const SqliteHistoryStore&) = delete;

    std::string where() const override;

private:
    class Connection;

    SqlConnection& connect() override;
    void afterFailure() override;
    bool holdsNothing() const override;

    std::filesystem::path m_file;
    int m_busyMs;
    std::unique_ptr<Connection> m_connection;
};

} // namespace tv::history
