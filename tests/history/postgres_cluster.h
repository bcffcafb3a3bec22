#pragma once

#include "history/postgres_history_store.h"

#include "temp_folder.h"
#include "test_authority.h"

#include <optional>
#include <string>

struct pg_conn;

namespace tv::history::test {

// A private PostgreSQL cluster for the tests of one process: made with initdb in a temporary folder, run as
// the postgres user on a free loopback port with its socket in that folder, speaking TLS with a certificate of
// the test's own authority for 127.0.0.1, stopped and removed when the process ends.
class PostgresCluster final {
public:
    static constexpr const char* kUser = "tvtest";
    static constexpr const char* kPassword = "cluster pw 7";

    // The process's cluster, made at the first call; nullptr, with the reason in `whyNot`, where none can be
    // made (not root, PostgreSQL missing, initdb failed).
    static PostgresCluster* shared(std::string& whyNot);

    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;
    ~PostgresCluster();

    int port() const { return m_port; }
    // A new empty database, as the settings would name it.
    PostgresAddress newDatabase();
    // Runs `sql` in `database` as the cluster's owner: the first value of its answer, if any. Throws with the
    // server's message.
    std::optional<std::string> execute(const std::string& database, const std::string& sql) const;

    // The authority whose certificate the server shows.
    const std::filesystem::path& caFile() const { return m_authority.caFile(); }

    // A session of the cluster's owner that stays open, for holding locks.
    class Session final {
    public:
        Session(const PostgresCluster& cluster, const std::string& database);
        ~Session();
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;
        void execute(const std::string& sql);

    private:
        pg_conn* m_connection;
    };

    // Stops the server at once, as a crash would, and starts it again on the same port.
    void crash();
    void start();

private:
    PostgresCluster(std::string binaries, int port);

    std::string m_binaries;
    int m_port;
    ::tv::test::TempFolder m_folder;
    ::tv::test::TestAuthority m_authority;
    bool m_running = false;
    int m_databases = 0;
};

} // namespace tv::history::test
