#pragma once

#include "history/history_store.h"
#include "history/play_record.h"
#include "history/stored_play.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tv::history {

// What a database said when a statement failed; the store adds where it is.
struct SqlFailure {
    std::string message;
};

// One connection to a database, as the play table uses it: statements whose values are bound as ?1, ?2, ...
// (never written into their text); a failure throws SqlFailure.
class SqlConnection {
public:
    using Value = std::optional<std::string>;
    using Row = std::vector<Value>;

    virtual ~SqlConnection() = default;
    virtual std::vector<Row> query(const std::string& sql, const std::vector<Value>& values = {}) = 0;
    // How many rows the statement changed.
    virtual std::uint64_t execute(const std::string& sql, const std::vector<Value>& values = {}) = 0;
};

// What one database writes its own way.
struct SqlDialect {
    // A text column that compares and sorts byte by byte, whatever the database's locale.
    std::string orderedText;
    std::string bigInteger;
    // Starts a transaction that writes.
    std::string beginWrite;
    // Seconds since 1970 of a column holding "2026-12-12 21:05:03", as an integer.
    std::string (*secondsOf)(const std::string& column);
    // Start the transaction that takes the schema forward, holding off every other program that would.
    std::vector<std::string> beginMigration;
    // The schema version the database keeps; none read is version 0.
    std::string schemaVersion;
    // Keep `version` as the database's schema version.
    std::vector<std::string> (*recordVersion)(int version);
};

// The plays table, the same in every database: its schema, taken forward one step at a time, and the
// statements that keep and read plays.
class PlayTable final {
public:
    PlayTable(SqlConnection& connection, const SqlDialect& dialect, std::string station);

    static constexpr int kSchemaVersion = 9;
    static int schemaVersion(SqlConnection& connection, const SqlDialect& dialect);
    // Throws SqlFailure for a schema this program does not know: a newer one is left as it is.
    static void refuseNewer(int version);
    // Takes the schema forward: a database at version v takes steps v, v+1, ... up to kSchemaVersion, all within
    // the transaction that records the new version. Throws SqlFailure, the transaction left open.
    static void migrate(SqlConnection& connection, const SqlDialect& dialect);

    // As HistoryStore::write, within one transaction.
    void write(std::span<const PlayRecord> plays);
    PlayList plays(Day first, Day last);
    std::uint64_t removeBefore(Day day);

private:
    static std::vector<std::string> schemaSteps(const SqlDialect& dialect);
    void writeOne(const PlayRecord& play);
    // The play before a new play of a log ends where the new one begins, when nothing ended it yet.
    void endPlayBefore(const StoredRow& play, std::int64_t beganUtcMs);

    SqlConnection& m_connection;
    const SqlDialect& m_dialect;
    std::string m_station;
};

} // namespace tv::history
