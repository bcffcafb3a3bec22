/*
 * Runs one private PostgreSQL server per test process. shared() builds it once, using the newest
 * Debian-style install, and remembers either the cluster or the reason it could not be made. The
 * constructor creates a cluster folder owned by the postgres user and runs initdb with a password
 * file and SCRAM login. It then copies in the test authority's good certificate and key and starts
 * the server through pg_ctl as that user. Databases get numbered names on demand, and queries run
 * as the owner through libpq, either one-shot with execute() or over a Session kept open.
 */
#include "postgres_cluster.h"

#include "child_process.h"
#include "loopback_address.h"

#include <libpq-fe.h>

#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <stdexcept>

namespace tv::history::test {
namespace {

// The newest PostgreSQL installed the Debian way, or empty.
std::string binaryFolder()
{
    // Starts empty, so the first folder holding bin/initdb always wins the comparison; later ones
    // replace it only when their name compares greater, e.g. 16 over 15.
    std::filesystem::path newest;
    // Receives the error when /usr/lib/postgresql is missing or unreadable, so the loop sees no
    // entries instead of throwing and the function returns empty.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
        if (std::filesystem::exists(entry.path() / "bin/initdb") && entry.path().filename() > newest.filename())
            newest = entry.path();
    // For example, /usr/lib/postgresql/16 gives /usr/lib/postgresql/16/bin.
    return newest.empty() ? std::string() : (newest / "bin").string();
}

void ownByPostgres(const std::filesystem::path& path)
{
    // getpwnam gives null when the account does not exist, and chown gives nonzero on failure;
    // either way the call throws, naming the path.
    const passwd* user = ::getpwnam("postgres");
    if (user == nullptr || ::chown(path.c_str(), user->pw_uid, user->pw_gid) != 0)
        throw std::runtime_error("cannot give " + path.string() + " to the postgres user");
}

::tv::test::Finished asPostgres(std::vector<std::string> args)
{
    // Prefixes runuser so the command runs under the postgres account, e.g. {initdb, -D, x}
    // becomes runuser -u postgres -- initdb -D x; this needs root, which shared() checks first.
    args.insert(args.begin(), {"runuser", "-u", "postgres", "--"});
    return ::tv::test::runToEnd(args);
}

} // namespace

PostgresCluster* PostgresCluster::shared(std::string& whyNot)
{
    // Both statics outlive the call: once a cluster exists or a failure is recorded, later calls
    // skip construction and report the same result.
    static std::unique_ptr<PostgresCluster> cluster;
    static std::string failure;
    if (!cluster && failure.empty()) {
        const std::string binaries = binaryFolder();
        // The reasons are tried in order, so only the first that applies is kept; root comes first
        // because runuser and chown to postgres need it.
        if (::geteuid() != 0)
            failure = "needs root to run a private PostgreSQL cluster as the postgres user";
        else if (binaries.empty() || ::getpwnam("postgres") == nullptr)
            failure = "PostgreSQL is not installed (scripts/install-packages installs it)";
        else
            try {
                // Asks for one free loopback port; any exception from setup becomes the lasting
                // reason.
                cluster.reset(new PostgresCluster(binaries, ::tv::test::freeLoopbackPorts(1)));
            } catch (const std::exception& e) {
                failure = e.what();
            }
    }
    // Empty when the cluster exists, so callers may decide on the null return alone.
    whyNot = failure;
    return cluster.get();
}

PostgresCluster::PostgresCluster(std::string binaries, int port) : m_binaries(std::move(binaries)), m_port(port)
{
    // The folder and each file in it must belong to postgres, since initdb and the server run as
    // that user and read the password file and write the data folder.
    const std::filesystem::path root = m_folder / "cluster";
    std::filesystem::create_directory(root);
    ownByPostgres(root);
    // initdb reads the owner's password from this file; the temporary stream closes at the end of
    // the statement, before chown and initdb.
    std::ofstream(root / "pw") << kPassword << "\n";
    ownByPostgres(root / "pw");
    // --no-sync skips flushing to disk; the data folder, owner name and password file come from
    // the lines above.
    const auto made = asPostgres({m_binaries + "/initdb", "-D", (root / "data").string(), "-U", kUser,
                                  "--pwfile=" + (root / "pw").string(), "-A", "scram-sha-256", "-E", "UTF8",
                                  "--no-sync"});
    if (made.status != 0)
        throw std::runtime_error("initdb failed: " + made.output);
    // PostgreSQL refuses a key file readable by group or others, hence mode 0600 and ownership by
    // postgres for both files.
    for (const auto& [from, to] : {std::pair{m_authority.good().certificate, root / "server.crt"},
                                   {m_authority.good().key, root / "server.key"}}) {
        std::filesystem::copy_file(from, to);
        std::filesystem::permissions(to, std::filesystem::perms(0600));
        ownByPostgres(to);
    }
    // The server is up when the constructor returns; a failed start throws, and shared() records
    // the message.
    start();
}

PostgresCluster::~PostgresCluster()
{
    // Stops the server only if it is running, so a test's crash() without start() leaves nothing
    // to do here.
    crash();
}

void PostgresCluster::start()
{
    // With -w and -t 60, pg_ctl waits up to 60 seconds. The -k option puts the Unix socket in the
    // cluster folder, and listen_addresses keeps TCP on loopback. fsync=off is there for speed,
    // and ssl=on uses the copied certificate and key.
    const std::filesystem::path root = m_folder / "cluster";
    // pg_ctl waits until the server takes connections.
    const auto started = asPostgres({m_binaries + "/pg_ctl", "-D", (root / "data").string(), "-l",
                                     (root / "server.log").string(), "-w", "-t", "60", "-o",
                                     "-p " + std::to_string(m_port) + " -k " + root.string() +
                                         " -c listen_addresses=127.0.0.1 -c fsync=off -c ssl=on -c ssl_cert_file=" +
                                         (root / "server.crt").string() + " -c ssl_key_file=" +
                                         (root / "server.key").string(),
                                     "start"});
    // The server log is appended to pg_ctl's output so the error shows why the start failed.
    if (started.status != 0)
        throw std::runtime_error("the PostgreSQL server did not start: " + started.output +
                                 m_folder.read("cluster/server.log"));
    // Set only after a successful start, so crash() and the destructor know there is a server to
    // stop.
    m_running = true;
}

void PostgresCluster::crash()
{
    if (!m_running)
        return;
    // Immediate mode ends the server without a clean shutdown, as a crash would; -w waits until it
    // is gone, and the exit status is ignored.
    asPostgres({m_binaries + "/pg_ctl", "-D", (m_folder / "cluster/data").string(), "-m", "immediate", "-w", "stop"});
    m_running = false;
}

PostgresAddress PostgresCluster::newDatabase()
{
    // Names count up per cluster, history1, history2 and so on, so each test gets a fresh database
    // in the one server.
    const std::string name = "history" + std::to_string(++m_databases);
    // Created while connected to the maintenance database postgres; execute() throws if the name
    // already exists.
    execute("postgres", "CREATE DATABASE " + name);
    return {kUser, "127.0.0.1", m_port, name};
}

namespace {

PGconn* ownerConnection(int port, const std::string& database)
{
    // The text must outlive the connect call, since values holds a pointer into it.
    const std::string portText = std::to_string(port);
    // Parallel null-terminated arrays; the final 0 turns off expand_dbname, so the database is
    // taken as a plain name.
    const char* keywords[] = {"host", "port", "dbname", "user", "password", nullptr};
    const char* values[] = {"127.0.0.1", portText.c_str(), database.c_str(), PostgresCluster::kUser,
                            PostgresCluster::kPassword, nullptr};
    // A failed login still yields a connection object, whose message surfaces when the query on it
    // fails.
    return PQconnectdbParams(keywords, values, 0);
}

} // namespace

// Opens its own owner connection and keeps it until the destructor, so a transaction begun through
// execute() keeps its locks.
PostgresCluster::Session::Session(const PostgresCluster& cluster, const std::string& database)
    : m_connection(ownerConnection(cluster.port(), database))
{
}

PostgresCluster::Session::~Session()
{
    // Closing the connection ends any open transaction and releases the locks it held.
    PQfinish(m_connection);
}

void PostgresCluster::Session::execute(const std::string& sql)
{
    // The result is cleared before the check; only its status is kept.
    PGresult* result = PQexec(m_connection, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    PQclear(result);
    // Both command and row results count as success; anything else throws with the connection's
    // message.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(sql + ": " + PQerrorMessage(m_connection));
}

std::optional<std::string> PostgresCluster::execute(const std::string& database, const std::string& sql) const
{
    // A fresh connection per call, closed before returning, so no session state carries over
    // between calls.
    PGconn* connection = ownerConnection(m_port, database);
    PGresult* result = PQexec(connection, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    std::optional<std::string> value;
    // Only the first column of the first row is returned, e.g. SELECT 1 gives "1", while CREATE
    // DATABASE or SELECT NULL give none.
    if (status == PGRES_TUPLES_OK && PQntuples(result) > 0 && !PQgetisnull(result, 0, 0))
        value = PQgetvalue(result, 0, 0);
    // Copied before PQfinish frees the connection that owns the message.
    const std::string error = PQerrorMessage(connection);
    PQclear(result);
    PQfinish(connection);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(sql + ": " + error);
    return value;
}

} // namespace tv::history::test
