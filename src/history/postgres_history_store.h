#pragma once

#include "history/history_store.h"

#include <string>

struct pg_conn;

namespace tv::history {

// A PostgreSQL database as the settings name it: postgresql://user@host:port/name.
struct PostgresAddress {
    std::string user;
    std::string host;
    int port = 5432;
    std::string database;

    // The address again, for messages (it never holds a password).
    std::string text() const;
    friend bool operator==(const PostgresAddress&, const PostgresAddress&) = default;
};

// The plays in a PostgreSQL database, which a group of stations may share. Its schema version is kept in a
// table of its own; the first station to connect after an update takes the schema forward for all.
class PostgresHistoryStore final : public HistoryStore {
public:
    static constexpr int kSchemaVersion = 2;

    // `timeoutSeconds` bounds connecting and an unanswered send, so a server that vanished fails a write
    // instead of holding it.
    PostgresHistoryStore(PostgresAddress address, std::string password, std::string station,
                         int timeoutSeconds = 5);
    ~PostgresHistoryStore() override;
    PostgresHistoryStore(const PostgresHistoryStore&) = delete;
    PostgresHistoryStore& operator=(const PostgresHistoryStore&) = delete;

    std::string where() const override;
    void write(std::span<const PlayRecord> plays) override;
    std::vector<PlayRecord> plays(Day first, Day last) override;
    std::uint64_t removeBefore(Day day) override;

private:
    pg_conn* connect();
    void migrate();
    [[noreturn]] void fail(const std::string& what);

    PostgresAddress m_address;
    std::string m_password;
    std::string m_station;
    int m_timeoutSeconds;
    pg_conn* m_connection = nullptr;
};

} // namespace tv::history
