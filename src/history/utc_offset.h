#pragma once

#include "platform/clock.h"

namespace tv::history {

// The offset from UTC, in minutes east, that the system's time zone gives the local time `t`. In the hour a
// clock change repeats, the C library picks one of the two.
int utcOffsetMinutes(const platform::LocalDateTime& t);

} // namespace tv::history
