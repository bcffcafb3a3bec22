#include "history/postgres_history_store.h"

#include "history/stored_play.h"

#include <libpq-fe.h>

#include <charconv>
#include <memory>
#include <utility>
#include <vector>

namespace tv::history {
namespace {

struct PostgresFailure {
    std::string message;
};

// libpq's messages run over several lines; the activity log keeps one.
std::string oneLine(const char* message)
{
    std::string line;
    for (const char* c = message; c != nullptr && *c != '\0'; ++c) {
        if (*c == '\n' || *c == '\r' || *c == '\t') {
            if (!line.empty() && line.back() != ' ')
                line += ' ';
        } else {
            line += *c;
        }
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Runs `sql` with its values bound as parameters, never written into the text.
Result run(PGconn* connection, const std::string& sql, const std::vector<std::optional<std::string>>& values = {})
{
    std::vector<const char*> pointers;
    for (const std::optional<std::string>& value : values)
        pointers.push_back(value ? value->c_str() : nullptr);
    Result result(PQexecParams(connection, sql.c_str(), static_cast<int>(pointers.size()), nullptr,
                               pointers.data(), nullptr, nullptr, 0),
                  &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw PostgresFailure{oneLine(PQerrorMessage(connection))};
    return result;
}

std::optional<std::string> valueOf(const PGresult* result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return std::nullopt;
    return std::string(PQgetvalue(result, row, column), static_cast<std::size_t>(PQgetlength(result, row, column)));
}

// Each step takes the database one version on; a new database takes them all.
constexpr const char* kSchemaSteps[] = {
    // Text in the "C" collation, so that the start texts sort as times whatever the database's locale.
    "CREATE TABLE plays (id text COLLATE \"C\" PRIMARY KEY, station text NOT NULL,"
    " start_local text COLLATE \"C\" NOT NULL,"
    " utc_offset integer NOT NULL, artist text NOT NULL, title text NOT NULL, categories text NOT NULL,"
    " published text NOT NULL, outcomes text NOT NULL, listeners text NOT NULL, service_listeners integer,"
    " duration_s bigint, album text NOT NULL, label text NOT NULL, isrc text NOT NULL)",
    "CREATE INDEX plays_by_start ON plays (station, start_local)",
};
static_assert(std::size(kSchemaSteps) == PostgresHistoryStore::kSchemaVersion);

// Stations that connect at once take the schema forward one after the other.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7472616)";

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
        values += (i ? ", $" : "$") + std::to_string(i + 1);
        if (i > 0)
            updates += std::string(updates.empty() ? "" : ", ") + kPlayColumns[i] + " = EXCLUDED." + kPlayColumns[i];
    }
    return "INSERT INTO plays (" + columnList() + ") VALUES (" + values + ") ON CONFLICT (id) DO UPDATE SET " +
           updates;
}

} // namespace

std::string PostgresAddress::text() const
{
    return "postgresql://" + user + "@" + host + ":" + std::to_string(port) + "/" + database;
}

PostgresHistoryStore::PostgresHistoryStore(PostgresAddress address, std::string password, std::string station,
                                           int timeoutSeconds)
    : m_address(std::move(address)), m_password(std::move(password)), m_station(std::move(station)),
      m_timeoutSeconds(timeoutSeconds)
{
}

PostgresHistoryStore::~PostgresHistoryStore()
{
    PQfinish(m_connection);
}

std::string PostgresHistoryStore::where() const
{
    return m_address.text();
}

void PostgresHistoryStore::fail(const std::string& what)
{
    // A connection that broke is made again next time; one that only refused a statement ends its transaction.
    if (m_connection != nullptr && PQstatus(m_connection) == CONNECTION_OK &&
        PQtransactionStatus(m_connection) != PQTRANS_IDLE)
        PQclear(PQexec(m_connection, "ROLLBACK"));
    if (m_connection != nullptr && PQstatus(m_connection) != CONNECTION_OK) {
        PQfinish(m_connection);
        m_connection = nullptr;
    }
    throw HistoryError(where() + ": " + what);
}

PGconn* PostgresHistoryStore::connect()
{
    if (m_connection != nullptr)
        return m_connection;
    const std::string port = std::to_string(m_address.port);
    const std::string timeout = std::to_string(m_timeoutSeconds);
    const std::string sendTimeoutMs = std::to_string(m_timeoutSeconds * 1000);
    const char* keywords[] = {"host",           "port",           "dbname",           "user", "password",
                              "connect_timeout", "tcp_user_timeout", "application_name", "client_encoding",
                              nullptr};
    const char* values[] = {m_address.host.c_str(), port.c_str(),   m_address.database.c_str(),
                            m_address.user.c_str(), m_password.c_str(), timeout.c_str(),
                            sendTimeoutMs.c_str(),  "trackvane",    "UTF8",
                            nullptr};
    m_connection = PQconnectdbParams(keywords, values, 0);
    try {
        if (PQstatus(m_connection) != CONNECTION_OK)
            throw PostgresFailure{oneLine(PQerrorMessage(m_connection))};
        // The server's notices would go to standard error; what matters comes back as an error.
        PQsetNoticeProcessor(m_connection, [](void*, const char*) {}, nullptr);
        migrate();
    } catch (const PostgresFailure& failure) {
        // Closing ends the transaction a failed migration left open.
        PQfinish(m_connection);
        m_connection = nullptr;
        throw HistoryError(where() + ": " + failure.message);
    }
    return m_connection;
}

void PostgresHistoryStore::migrate()
{
    run(m_connection, "BEGIN");
    run(m_connection, kSchemaLock);
    run(m_connection, "CREATE TABLE IF NOT EXISTS trackvane_schema (version integer NOT NULL)");
    const Result found = run(m_connection, "SELECT max(version) FROM trackvane_schema");
    int version = 0;
    if (const std::optional<std::string> text = valueOf(found.get(), 0, 0))
        std::from_chars(text->data(), text->data() + text->size(), version);
    if (version > kSchemaVersion)
        throw PostgresFailure{"written by a newer Trackvane (schema version " + std::to_string(version) +
                              ", this one knows up to " + std::to_string(kSchemaVersion) + "); it is left as it is"};
    for (int step = version; step < kSchemaVersion; ++step)
        run(m_connection, kSchemaSteps[step]);
    run(m_connection, "DELETE FROM trackvane_schema");
    run(m_connection, "INSERT INTO trackvane_schema (version) VALUES ($1)",
        {std::to_string(kSchemaVersion)});
    run(m_connection, "COMMIT");
}

void PostgresHistoryStore::write(std::span<const PlayRecord> plays)
{
    if (plays.empty())
        return;
    PGconn* connection = connect();
    try {
        run(connection, "BEGIN");
        const std::string upsert = upsertSql();
        for (const PlayRecord& play : plays) {
            const StoredRow row = storedRow(inUtf8(play), m_station);
            run(connection, upsert, {row.begin(), row.end()});
        }
        run(connection, "COMMIT");
    } catch (const PostgresFailure& failure) {
        fail(failure.message);
    }
}

std::vector<PlayRecord> PostgresHistoryStore::plays(Day first, Day last)
{
    PGconn* connection = connect();
    std::vector<PlayRecord> found;
    try {
        const Result result = run(connection,
                                  "SELECT " + columnList() +
                                      " FROM plays WHERE station = $1 AND start_local >= $2 AND start_local < $3"
                                      " ORDER BY start_local, id",
                                  {m_station, dayText(first), dayAfterKey(last)});
        const int rows = PQntuples(result.get());
        found.reserve(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            StoredRow row;
            for (std::size_t i = 0; i < row.size(); ++i)
                row[i] = valueOf(result.get(), r, static_cast<int>(i));
            found.push_back(playOfRow(row));
        }
    } catch (const PostgresFailure& failure) {
        fail(failure.message);
    }
    return found;
}

std::uint64_t PostgresHistoryStore::removeBefore(Day day)
{
    PGconn* connection = connect();
    std::uint64_t removed = 0;
    try {
        const Result result = run(connection, "DELETE FROM plays WHERE station = $1 AND start_local < $2",
                                  {m_station, dayText(day)});
        const std::string count = PQcmdTuples(result.get());
        std::from_chars(count.data(), count.data() + count.size(), removed);
    } catch (const PostgresFailure& failure) {
        fail(failure.message);
    }
    return removed;
}

} // namespace tv::history
