#pragma once

#include "history/sql_history_store.h"

#include <memory>
#include <string>

namespace tv::history {

// A PostgreSQL database as the settings name it: postgresql://user@host:port/name[?sslmode=mode].
struct PostgresAddress {
    std::string user;
    std::string host;
    int port = 5432;
    std::string database;
    std::string sslMode{}; // as the address names it; empty when it names none

    // The address again, for messages (it never holds a password).
    std::string text() const;
    // The sslmode the connection asks for: the address's own, else verify-full for a host that is not this
    // machine, else none (libpq's default).
    std::string effectiveSslMode() const;
    friend bool operator==(const PostgresAddress&, const PostgresAddress&) = default;
};

// The plays in a PostgreSQL database, which a group of stations may share. Its schema version is kept in a
// table of its own; the first station to connect after an update takes the schema forward for all.
class PostgresHistoryStore final : public SqlHistoryStore {
public:
    static constexpr int kSchemaVersion = PlayTable::kSchemaVersion;
    // The system's authorities, which a verified connection trusts when no authority file is given.
    static constexpr const char* kSystemAuthorities = "/etc/ssl/certs/ca-certificates.crt";

    // `timeoutSeconds` bounds connecting, each statement and each wait for a lock, so a server that vanished
    // or a table another session holds fails a write instead of holding it. `authorityFile` ("ExtraCaFile")
    // is trusted for a verified connection in place of the system's authorities.
    PostgresHistoryStore(PostgresAddress address, std::string password, std::string station,
                         int timeoutSeconds = 30, std::string authorityFile = "");
    ~PostgresHistoryStore() override;
    PostgresHistoryStore(const PostgresHistoryStore&) = delete;
    PostgresHistoryStore& operator=(const PostgresHistoryStore&) = delete;

    std::string where() const override;

private:
    class Connection;

    SqlConnection& connect() override;
    void afterFailure() override;

    PostgresAddress m_address;
    std::string m_password;
    int m_timeoutSeconds;
    std::string m_authorityFile;
    std::unique_ptr<Connection> m_connection;
};

} // namespace tv::history
