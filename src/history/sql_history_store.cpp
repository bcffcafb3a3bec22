#include "history/sql_history_store.h"

namespace tv::history {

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
        throw; // not reached: fail() throws, but GCC does not take [[noreturn]] from a virtual call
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
        throw; // not reached: fail() throws, but GCC does not take [[noreturn]] from a virtual call
    }
}

} // namespace tv::history
