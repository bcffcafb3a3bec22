#include "history/sql_history_store.h"

#include <utility>

namespace tv::history {

SqlHistoryStore::SqlHistoryStore(std::string station, const SqlDialect& dialect)
    : m_station(std::move(station)), m_dialect(dialect)
{
}

PlayTable& SqlHistoryStore::table()
{
    if (!m_table)
        m_table = std::make_unique<PlayTable>(connect(), m_dialect, m_station);
    return *m_table;
}

void SqlHistoryStore::forgetTable()
{
    m_table.reset();
}

void SqlHistoryStore::fail(const std::string& what)
{
    afterFailure();
    throw HistoryError(where() + ": " + what);
}

void SqlHistoryStore::write(std::span<const PlayRecord> plays)
{
    if (plays.empty())
        return;
    PlayTable& kept = table();
    try {
        kept.write(plays);
    } catch (const SqlFailure& failure) {
        fail(failure.message);
    }
}

PlayList SqlHistoryStore::plays(Day first, Day last)
{
    if (holdsNothing())
        return {};
    PlayTable& kept = table();
    try {
        return kept.plays(first, last);
    } catch (const SqlFailure& failure) {
        fail(failure.message);
    }
}

std::uint64_t SqlHistoryStore::removeBefore(Day day)
{
    if (holdsNothing())
        return 0;
    PlayTable& kept = table();
    try {
        return kept.removeBefore(day);
    } catch (const SqlFailure& failure) {
        fail(failure.message);
    }
}

} // namespace tv::history
