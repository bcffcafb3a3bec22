#include "history/sqlite_history_store.h"

#include "shell/files.h"

#include <sqlite3.h>

#include <map>
#include <memory>
#include <system_error>
#include <utility>

namespace tv::history {
namespace {

// The library's message, and the system's where the system refused (a read-only or full disk).
std::string messageOf(sqlite3* db)
{
    std::string message = sqlite3_errmsg(db);
    if (const int error = sqlite3_system_errno(db); error != 0)
        message += " (" + std::system_category().message(error) + ")";
    return message;
}

std::string secondsOf(const std::string& column)
{
    return "CAST(strftime('%s', " + column + ") AS INTEGER)";
}

// The schema version is the file header's user version.
std::vector<std::string> recordVersion(int version)
{
    return {"PRAGMA user_version=" + std::to_string(version)};
}

const SqlDialect kDialect{"TEXT", "INTEGER", "BEGIN IMMEDIATE", &secondsOf, {"BEGIN IMMEDIATE"}, "PRAGMA user_version",
                          &recordVersion};

// The file's companions, which SQLite makes with the file's own mode.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

} // namespace

// One open file; statements are prepared once and kept, since the same few run for every play.
class SqliteHistoryStore::Connection final : public SqlConnection {
public:
    explicit Connection(sqlite3* db) : m_db(db) {}
    ~Connection() override
    {
        for (auto& [sql, statement] : m_statements)
            sqlite3_finalize(statement);
        // Closing rolls back a transaction a failure left open.
        sqlite3_close_v2(m_db);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* db() const { return m_db; }

    std::vector<Row> query(const std::string& sql, const std::vector<Value>& values) override
    {
        sqlite3_stmt* statement = prepared(sql, values);
        std::vector<Row> rows;
        for (;;) {
            const int result = sqlite3_step(statement);
            if (result == SQLITE_DONE)
                break;
            if (result != SQLITE_ROW)
                fail(statement);
            Row row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                if (bytes == nullptr)
                    row.emplace_back();
                else
                    row.emplace_back(std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(statement);
        return rows;
    }

    std::uint64_t execute(const std::string& sql, const std::vector<Value>& values) override
    {
        query(sql, values);
        return static_cast<std::uint64_t>(sqlite3_changes64(m_db));
    }

private:
    sqlite3_stmt* prepared(const std::string& sql, const std::vector<Value>& values)
    {
        sqlite3_stmt*& statement = m_statements[sql];
        if (statement == nullptr &&
            sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
            m_statements.erase(sql);
            throw SqlFailure{messageOf(m_db)};
        }
        sqlite3_clear_bindings(statement);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int index = static_cast<int>(i + 1);
            const int result = values[i] ? sqlite3_bind_text(statement, index, values[i]->data(),
                                                             static_cast<int>(values[i]->size()), SQLITE_TRANSIENT)
                                         : sqlite3_bind_null(statement, index);
            if (result != SQLITE_OK)
                fail(statement);
        }
        return statement;
    }

    [[noreturn]] void fail(sqlite3_stmt* statement)
    {
        const std::string message = messageOf(m_db);
        sqlite3_reset(statement);
        throw SqlFailure{message};
    }

    sqlite3* m_db;
    std::map<std::string, sqlite3_stmt*> m_statements;
};

SqliteHistoryStore::SqliteHistoryStore(std::filesystem::path file, std::string station, int busyMs)
    : SqlHistoryStore(std::move(station), kDialect), m_file(std::move(file)), m_busyMs(busyMs)
{
}

SqliteHistoryStore::~SqliteHistoryStore() = default;

std::string SqliteHistoryStore::where() const
{
    return m_file.string();
}

void SqliteHistoryStore::afterFailure()
{
    forgetTable();
    m_connection.reset();
}

SqlConnection& SqliteHistoryStore::connect()
{
    // The plays quote what servers answered: the file and its companions are for their owner alone.
    keepToOwner(m_file);
    for (const char* companion : kCompanions)
        if (std::error_code error; std::filesystem::exists(m_file.string() + companion, error))
            keepToOwner(m_file.string() + companion);
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(m_file.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                       nullptr);
    m_connection = std::make_unique<Connection>(db);
    if (opened != SQLITE_OK)
        fail(db != nullptr ? messageOf(db) : sqlite3_errstr(opened));
    sqlite3_extended_result_codes(db, 1);
    // Another program holding the file waits this long at most, then the write fails and is tried again.
    sqlite3_busy_timeout(db, m_busyMs);
    try {
        // A newer file is refused before the journal mode touches it.
        const int version = PlayTable::schemaVersion(*m_connection, kDialect);
        PlayTable::refuseNewer(version);
        if (m_connection->query("PRAGMA journal_mode=WAL", {}) != std::vector<SqlConnection::Row>{{"wal"}})
            fail("cannot keep a write-ahead journal beside it");
        // A commit is on disk when it returns: a power cut loses no play that was written.
        m_connection->execute("PRAGMA synchronous=FULL", {});
        // A write touches the newest rows and one leaf of the id index: a small cache serves it, and the
        // program's memory stays the same however many plays the file holds (SQLite's default cache grows
        // with the file up to 2 MB).
        m_connection->execute("PRAGMA cache_size=-" + std::to_string(kCacheKiB), {});
        if (version != PlayTable::kSchemaVersion)
            PlayTable::migrate(*m_connection, kDialect);
    } catch (const SqlFailure& failure) {
        fail(failure.message);
    }
    return *m_connection;
}

bool SqliteHistoryStore::holdsNothing() const
{
    // Asking creates no file: a history nothing was written to yet has no plays.
    return !m_connection && !std::filesystem::exists(m_file);
}

} // namespace tv::history
