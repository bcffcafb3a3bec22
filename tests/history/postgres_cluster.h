#pragma once

#include "history/postgres_history_store.h"

#include "temp_folder.h"

#include <optional>
#include <string>

namespace tv::history::test {

// A private PostgreSQL cluster for the tests of one process: made with initdb in a temporary folder, run as
// the postgres user on a free loopback port with its socket in that folder, stopped and removed when the
// process ends.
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

    // Stops the server at once, as a crash would, and starts it again on the same port.
    void crash();
    void start();

private:
    PostgresCluster(std::string binaries, int port);

    std::string m_binaries;
    int m_port;
    ::tv::test::TempFolder m_folder;
    bool m_running = false;
    int m_databases = 0;
};

} // namespace tv::history::test
