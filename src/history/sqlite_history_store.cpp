#include "history/sqlite_history_store.h"

#include "history/stored_play.h"

#include <sqlite3.h>

#include <system_error>
#include <utility>

namespace tv::history {
namespace {

// What a call to the library said went wrong; the store adds its file and drops the connection.
struct SqliteFailure {
    std::string message;
};

// The library's message, and the system's where the system refused (a read-only or full disk).
std::string messageOf(sqlite3* db)
{
    std::string message = sqlite3_errmsg(db);
    if (const int error = sqlite3_system_errno(db); error != 0)
        message += " (" + std::system_category().message(error) + ")";
    return message;
}

[[noreturn]] void failWith(sqlite3* db)
{
    throw SqliteFailure{messageOf(db)};
}

// Each step takes the file one version on; a new file takes them all.
constexpr const char* kSchemaSteps[] = {
    "CREATE TABLE plays (id TEXT PRIMARY KEY NOT NULL, station TEXT NOT NULL, start_local TEXT NOT NULL,"
    " utc_offset INTEGER NOT NULL, artist TEXT NOT NULL, title TEXT NOT NULL, categories TEXT NOT NULL,"
    " published TEXT NOT NULL, outcomes TEXT NOT NULL, listeners TEXT NOT NULL, service_listeners INTEGER,"
    " duration_s INTEGER, album TEXT NOT NULL, label TEXT NOT NULL, isrc TEXT NOT NULL)",
    "CREATE INDEX plays_by_start ON plays (station, start_local)",
};
static_assert(std::size(kSchemaSteps) == SqliteHistoryStore::kSchemaVersion);

class Statement final {
public:
    Statement(sqlite3* db, const std::string& sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &m_statement, nullptr) != SQLITE_OK)
            failWith(db);
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const std::optional<std::string>& value)
    {
        const int result = value ? sqlite3_bind_text(m_statement, index, value->data(),
                                                     static_cast<int>(value->size()), SQLITE_TRANSIENT)
                                 : sqlite3_bind_null(m_statement, index);
        if (result != SQLITE_OK)
            failWith(m_db);
    }
    // True while it gives a row.
    bool step()
    {
        const int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW)
            return true;
        if (result != SQLITE_DONE)
            failWith(m_db);
        return false;
    }
    void reset()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    std::optional<std::string> text(int column) const
    {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        if (bytes == nullptr)
            return std::nullopt;
        return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)));
    }
    int integer(int column) const { return sqlite3_column_int(m_statement, column); }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

void execute(sqlite3* db, const std::string& sql)
{
    Statement statement(db, sql);
    while (statement.step()) {
    }
}

int schemaVersion(sqlite3* db)
{
    Statement statement(db, "PRAGMA user_version");
    return statement.step() ? statement.integer(0) : 0;
}

std::string columnList()
{
    std::string list;
    for (const char* column : kPlayColumns)
        list += std::string(list.empty() ? "" : ", ") + column;
    return list;
}

std::string upsertSql()
{
    std::string values;
    std::string updates;
    for (std::size_t i = 0; i < kPlayColumns.size(); ++i) {
        values += (i ? ", ?" : "?") + std::to_string(i + 1);
        if (i > 0)
            updates += std::string(updates.empty() ? "" : ", ") + kPlayColumns[i] + " = excluded." + kPlayColumns[i];
    }
    return "INSERT INTO plays (" + columnList() + ") VALUES (" + values + ") ON CONFLICT (id) DO UPDATE SET " +
           updates;
}

} // namespace

SqliteHistoryStore::SqliteHistoryStore(std::filesystem::path file, std::string station, int busyMs)
    : m_file(std::move(file)), m_station(std::move(station)), m_busyMs(busyMs)
{
}

SqliteHistoryStore::~SqliteHistoryStore()
{
    close();
}

std::string SqliteHistoryStore::where() const
{
    return m_file.string();
}

void SqliteHistoryStore::close()
{
    // Closing rolls back a transaction a failure left open.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void SqliteHistoryStore::fail(const std::string& what)
{
    close();
    throw HistoryError(where() + ": " + what);
}

sqlite3* SqliteHistoryStore::open()
{
    if (m_db != nullptr)
        return m_db;
    const int opened = sqlite3_open_v2(m_file.string().c_str(), &m_db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (opened != SQLITE_OK)
        fail(m_db != nullptr ? messageOf(m_db) : sqlite3_errstr(opened));
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, m_busyMs);
    try {
        const int version = schemaVersion(m_db);
        if (version > kSchemaVersion)
            fail("written by a newer Trackvane (schema version " + std::to_string(version) +
                 ", this one knows up to " + std::to_string(kSchemaVersion) + "); it is left as it is");
        if (Statement journal(m_db, "PRAGMA journal_mode=WAL"); !journal.step() || journal.text(0) != "wal")
            fail("cannot keep a write-ahead journal beside it");
        // A commit is on disk when it returns: a power cut loses no play that was written.
        execute(m_db, "PRAGMA synchronous=FULL");
        migrate(version);
    } catch (const SqliteFailure& failure) {
        fail(failure.message);
    }
    return m_db;
}

void SqliteHistoryStore::migrate(int version)
{
    if (version == kSchemaVersion)
        return;
    execute(m_db, "BEGIN IMMEDIATE");
    // Another program may have taken the file forward while this one waited for the lock.
    for (int step = schemaVersion(m_db); step < kSchemaVersion; ++step)
        execute(m_db, kSchemaSteps[step]);
    execute(m_db, "PRAGMA user_version=" + std::to_string(kSchemaVersion));
    execute(m_db, "COMMIT");
}

void SqliteHistoryStore::write(std::span<const PlayRecord> plays)
{
    if (plays.empty())
        return;
    sqlite3* db = open();
    try {
        execute(db, "BEGIN IMMEDIATE");
        Statement upsert(db, upsertSql());
        for (const PlayRecord& play : plays) {
            const StoredRow row = storedRow(inUtf8(play), m_station);
            for (std::size_t i = 0; i < row.size(); ++i)
                upsert.bind(static_cast<int>(i + 1), row[i]);
            upsert.step();
            upsert.reset();
        }
        execute(db, "COMMIT");
    } catch (const SqliteFailure& failure) {
        fail(failure.message);
    }
}

std::vector<PlayRecord> SqliteHistoryStore::plays(Day first, Day last)
{
    // Asking creates no file: a history nothing was written to yet has no plays.
    if (m_db == nullptr && !std::filesystem::exists(m_file))
        return {};
    sqlite3* db = open();
    std::vector<PlayRecord> found;
    try {
        Statement select(db, "SELECT " + columnList() +
                                 " FROM plays WHERE station = ?1 AND start_local >= ?2 AND start_local < ?3"
                                 " ORDER BY start_local, id");
        select.bind(1, m_station);
        select.bind(2, dayText(first));
        select.bind(3, dayAfterKey(last));
        while (select.step()) {
            StoredRow row;
            for (std::size_t i = 0; i < row.size(); ++i)
                row[i] = select.text(static_cast<int>(i));
            found.push_back(playOfRow(row));
        }
    } catch (const SqliteFailure& failure) {
        fail(failure.message);
    }
    return found;
}

std::uint64_t SqliteHistoryStore::removeBefore(Day day)
{
    if (m_db == nullptr && !std::filesystem::exists(m_file))
        return 0;
    sqlite3* db = open();
    try {
        Statement remove(db, "DELETE FROM plays WHERE station = ?1 AND start_local < ?2");
        remove.bind(1, m_station);
        remove.bind(2, dayText(day));
        remove.step();
    } catch (const SqliteFailure& failure) {
        fail(failure.message);
    }
    return static_cast<std::uint64_t>(sqlite3_changes64(db));
}

} // namespace tv::history
