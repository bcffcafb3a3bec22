#pragma once

#include "history/play_record.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace tv::history {

using Day = std::chrono::year_month_day;

// The local day of a local time.
inline Day dayOf(const platform::LocalDateTime& t)
{
    return Day{std::chrono::year{t.year}, std::chrono::month{static_cast<unsigned>(t.month)},
               std::chrono::day{static_cast<unsigned>(t.day)}};
}

// What a store says when it cannot do what was asked; the text is for the operator and holds no password.
class HistoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The plays of some days as a store holds them, and what it holds that could not be read as a play.
struct PlayList {
    std::vector<PlayRecord> plays;
    std::vector<std::string> unreadable; // one text each: which row, and why
};

// Where the plays are kept: one station's plays in a database that may hold several stations. A store is used
// from one thread at a time; it connects when first asked and again after it lost its connection.
class HistoryStore {
public:
    virtual ~HistoryStore() = default;

    // The file or database, for messages: never a password.
    virtual std::string where() const = 0;

    // Keeps every play, in order: a play of an id not kept yet is added (a caught-up play only when no later
    // line of its log is kept), and ends the play of its log before it when nothing ended that; a kept play is
    // replaced when the same writer wrote it, else only given the duration it lacks. So writing a play again
    // adds nothing. All or none: on HistoryError no play of the call was kept.
    virtual void write(std::span<const PlayRecord> plays) = 0;

    // The plays that began on the local days from `first` to `last`, both included, in the order they began.
    virtual PlayList plays(Day first, Day last) = 0;

    // Removes the plays that began before the local day `day`; how many went.
    virtual std::uint64_t removeBefore(Day day) = 0;
};

// "2026-12-12".
std::string dayText(Day day);

} // namespace tv::history
