#pragma once

#include "history/history_store.h"
#include "history/play_table.h"

#include <memory>
#include <string>

namespace tv::history {

// A store whose plays are in the play table of an SQL database, its schema taken forward by the table's one
// migration; each database keeps only its dialect, how it connects and how it recovers from a failure.
class SqlHistoryStore : public HistoryStore {
public:
    void write(std::span<const PlayRecord> plays) final;
    PlayList plays(Day first, Day last) final;
    std::uint64_t removeBefore(Day day) final;

protected:
    SqlHistoryStore(std::string station, const SqlDialect& dialect);

    // Connects, readies the connection and takes the schema forward; throws HistoryError (through fail()) when it
    // cannot.
    virtual SqlConnection& connect() = 0;
    // Throws HistoryError saying where and what, once afterFailure() has run.
    [[noreturn]] void fail(const std::string& what);
    // After a statement failed: ends what it left open and lets a broken connection go, with forgetTable().
    virtual void afterFailure() = 0;
    // The play table goes before the connection it uses.
    void forgetTable();
    // Nothing was ever written here: asked for plays, the store answers none without making anything.
    virtual bool holdsNothing() const { return false; }

private:
    // The table, connecting first when there is no connection; throws HistoryError when it cannot.
    PlayTable& table();

    std::string m_station;
    const SqlDialect& m_dialect;
    std::unique_ptr<PlayTable> m_table;
};

} // namespace tv::history
