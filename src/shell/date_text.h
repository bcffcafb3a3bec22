#pragma once

#include "platform/clock.h"

#include <cstdint>
#include <string>

namespace tv {

// Fixed, readable local forms: "12/12/2026 21:05:03" and "21:05:03".
std::string generalDate(const platform::LocalDateTime& t);
std::string longTime(const platform::LocalDateTime& t);
// The day alone, "2026-12-12".
std::string isoDay(const platform::LocalDateTime& t);

// Seconds since 1970-01-01 00:00:00 on the same clock as `t` (local or UTC),
// and back.
std::int64_t secondsSinceEpoch(const platform::LocalDateTime& t);
platform::LocalDateTime dateTimeOf(std::int64_t secondsSinceEpoch);

} // namespace tv
