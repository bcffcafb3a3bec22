#pragma once

#include "history/history_store.h"
#include "history/play_table.h"

#include <string>

namespace tv::history {

// A store whose plays are in the play table of an SQL database; each database keeps only how it connects,
// takes its schema forward and recovers from a failure.
class SqlHistoryStore : public HistoryStore {
public:
    void write(std::span<const PlayRecord> plays) final;
    PlayList plays(Day first, Day last) final;
    std::uint64_t removeBefore(Day day) final;

protected:
    // The table, connecting first when there is no connection; throws HistoryError when it cannot.
    virtual PlayTable& table() = 0;
    // Throws HistoryError saying where and what, once afterFailure() has run.
    [[noreturn]] void fail(const std::string& what);
    // After a statement failed: ends what it left open and lets a broken connection go.
    virtual void afterFailure() = 0;
    // Nothing was ever written here: asked for plays, the store answers none without making anything.
    virtual bool holdsNothing() const { return false; }
};

} // namespace tv::history
