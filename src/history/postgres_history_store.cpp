#include "history/postgres_history_store.h"

#include <libpq-fe.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace tv::history {
namespace {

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

// ?1, ?2, ... as PostgreSQL numbers its parameters: $1, $2, ...
std::string numberedParameters(std::string sql)
{
    for (std::size_t at = sql.find('?'); at != std::string::npos; at = sql.find('?', at + 1))
        if (at + 1 < sql.size() && sql[at + 1] >= '0' && sql[at + 1] <= '9')
            sql[at] = '$';
    return sql;
}

std::string secondsOf(const std::string& column)
{
    return "CAST(extract(epoch FROM CAST(" + column + " AS timestamp)) AS bigint)";
}

// The schema version is the one row of a table of its own.
std::vector<std::string> recordVersion(int version)
{
    return {"DELETE FROM trackvane_schema", "INSERT INTO trackvane_schema (version) VALUES (" +
                                                std::to_string(version) + ")"};
}

// Text in the "C" collation, so that the start texts sort as times whatever the database's locale.
const SqlDialect kDialect{"text COLLATE \"C\"",
                          "bigint",
                          "BEGIN",
                          &secondsOf,
                          // Stations that connect at once take the schema forward one after the other.
                          {"BEGIN", "SELECT pg_advisory_xact_lock(7472616)",
                           "CREATE TABLE IF NOT EXISTS trackvane_schema (version integer NOT NULL)"},
                          "SELECT max(version) FROM trackvane_schema",
                          &recordVersion};

bool isLoopback(const std::string& host)
{
    return host == "localhost" || host == "::1" || host.starts_with("127.") || host.starts_with("/");
}

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

} // namespace

// One connection whose every statement is bounded: the server stops a statement or a lock wait at the time-out
// itself, and the connection gives up on a server that says nothing at all a second later.
class PostgresHistoryStore::Connection final : public SqlConnection {
public:
    Connection(PGconn* connection, int timeoutSeconds) : m_connection(connection), m_timeoutSeconds(timeoutSeconds) {}
    ~Connection() override { PQfinish(m_connection); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    PGconn* raw() const { return m_connection; }
    // Still good for the next statement: nothing broke and no transaction is left open by a failure.
    bool usable() const { return !m_broken && PQstatus(m_connection) == CONNECTION_OK; }

    std::vector<Row> query(const std::string& sql, const std::vector<Value>& values) override
    {
        const Result result = run(sql, values);
        std::vector<Row> rows;
        const int count = PQntuples(result.get());
        for (int r = 0; r < count; ++r) {
            Row row;
            for (int c = 0; c < PQnfields(result.get()); ++c)
                if (PQgetisnull(result.get(), r, c))
                    row.emplace_back();
                else
                    row.emplace_back(std::string(PQgetvalue(result.get(), r, c),
                                                 static_cast<std::size_t>(PQgetlength(result.get(), r, c))));
            rows.push_back(std::move(row));
        }
        return rows;
    }

    std::uint64_t execute(const std::string& sql, const std::vector<Value>& values) override
    {
        const Result result = run(sql, values);
        const std::string count = PQcmdTuples(result.get());
        std::uint64_t changed = 0;
        std::from_chars(count.data(), count.data() + count.size(), changed);
        return changed;
    }

private:
    Result run(const std::string& sql, const std::vector<Value>& values)
    {
        std::vector<const char*> pointers;
        for (const Value& value : values)
            pointers.push_back(value ? value->c_str() : nullptr);
        if (!PQsendQueryParams(m_connection, numberedParameters(sql).c_str(), static_cast<int>(pointers.size()),
                               nullptr, pointers.data(), nullptr, nullptr, 0))
            broke(oneLine(PQerrorMessage(m_connection)));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_timeoutSeconds + 1);
        for (int flushed = PQflush(m_connection); flushed != 0; flushed = PQflush(m_connection)) {
            if (flushed < 0)
                broke(oneLine(PQerrorMessage(m_connection)));
            // libpq may need to read before it can write more.
            awaitSocket(POLLIN | POLLOUT, deadline);
            if (!PQconsumeInput(m_connection))
                broke(oneLine(PQerrorMessage(m_connection)));
        }
        Result last(nullptr, &PQclear);
        for (;;) {
            while (PQisBusy(m_connection)) {
                awaitSocket(POLLIN, deadline);
                if (!PQconsumeInput(m_connection))
                    broke(oneLine(PQerrorMessage(m_connection)));
            }
            PGresult* next = PQgetResult(m_connection);
            if (next == nullptr)
                break;
            last.reset(next);
        }
        const ExecStatusType status = last ? PQresultStatus(last.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw SqlFailure{oneLine(last ? PQresultErrorMessage(last.get()) : PQerrorMessage(m_connection))};
        return last;
    }

    void awaitSocket(short events, std::chrono::steady_clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                               std::chrono::steady_clock::now());
        if (left.count() <= 0)
            broke("the server did not answer within " + std::to_string(m_timeoutSeconds) + " seconds");
        pollfd socket{};
        socket.fd = PQsocket(m_connection);
        socket.events = events;
#ifdef _WIN32
        const int ready = WSAPoll(&socket, 1, static_cast<int>(left.count()));
#else
        const int ready = ::poll(&socket, 1, static_cast<int>(left.count()));
#endif
        if (ready < 0 && errno != EINTR)
            broke("the connection failed while waiting for the server");
    }

    [[noreturn]] void broke(const std::string& why)
    {
        m_broken = true;
        throw SqlFailure{why};
    }

    PGconn* m_connection;
    int m_timeoutSeconds;
    bool m_broken = false;
};

std::string PostgresAddress::text() const
{
    return "postgresql://" + user + "@" + host + ":" + std::to_string(port) + "/" + database +
           (sslMode.empty() ? "" : "?sslmode=" + sslMode);
}

std::string PostgresAddress::effectiveSslMode() const
{
    if (!sslMode.empty())
        return sslMode;
    // A password sent to another host travels only inside a connection whose certificate names that host.
    return isLoopback(host) ? "" : "verify-full";
}

PostgresHistoryStore::PostgresHistoryStore(PostgresAddress address, std::string password, std::string station,
                                           int timeoutSeconds, std::string authorityFile)
    : SqlHistoryStore(std::move(station), kDialect), m_address(std::move(address)), m_password(std::move(password)),
      m_timeoutSeconds(std::max(1, timeoutSeconds)), m_authorityFile(std::move(authorityFile))
{
}

PostgresHistoryStore::~PostgresHistoryStore() = default;

std::string PostgresHistoryStore::where() const
{
    return m_address.text();
}

void PostgresHistoryStore::afterFailure()
{
    // A connection that broke is made again next time; one that only refused a statement ends its transaction.
    if (m_connection && m_connection->usable() && PQtransactionStatus(m_connection->raw()) != PQTRANS_IDLE) {
        try {
            m_connection->execute("ROLLBACK", {});
        } catch (const SqlFailure&) {
        }
    }
    if (m_connection && !m_connection->usable()) {
        forgetTable();
        m_connection.reset();
    }
}

SqlConnection& PostgresHistoryStore::connect()
{
    const std::string port = std::to_string(m_address.port);
    const std::string timeout = std::to_string(m_timeoutSeconds);
    const std::string timeoutMs = std::to_string(m_timeoutSeconds * 1000);
    // The server ends a statement, and a wait for a lock another session holds, at the time-out itself.
    const std::string options = "-c statement_timeout=" + timeoutMs + " -c lock_timeout=" + timeoutMs;
    std::vector<const char*> keywords{"host",           "port",           "dbname",           "user",
                                      "password",       "connect_timeout", "tcp_user_timeout", "application_name",
                                      "client_encoding", "options"};
    std::vector<const char*> values{m_address.host.c_str(),
                                    port.c_str(),
                                    m_address.database.c_str(),
                                    m_address.user.c_str(),
                                    m_password.c_str(),
                                    timeout.c_str(),
                                    timeoutMs.c_str(),
                                    "trackvane",
                                    "UTF8",
                                    options.c_str()};
    const std::string sslMode = m_address.effectiveSslMode();
    if (!sslMode.empty()) {
        keywords.push_back("sslmode");
        values.push_back(sslMode.c_str());
    }
    const std::string authorities = !m_authorityFile.empty() ? m_authorityFile : kSystemAuthorities;
    if (sslMode.starts_with("verify")) {
        keywords.push_back("sslrootcert");
        values.push_back(authorities.c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    m_connection = std::make_unique<Connection>(PQconnectdbParams(keywords.data(), values.data(), 0),
                                                m_timeoutSeconds);
    try {
        if (PQstatus(m_connection->raw()) != CONNECTION_OK)
            throw SqlFailure{oneLine(PQerrorMessage(m_connection->raw()))};
        // The server's notices would go to standard error; what matters comes back as an error.
        PQsetNoticeProcessor(m_connection->raw(), [](void*, const char*) {}, nullptr);
        PlayTable::migrate(*m_connection, kDialect);
    } catch (const SqlFailure& failure) {
        // Closing ends the transaction a failed migration left open.
        m_connection.reset();
        fail(failure.message);
    }
    return *m_connection;
}

} // namespace tv::history
