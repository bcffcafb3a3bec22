#pragma once

#include <cstdint>

namespace tv::platform {

struct LocalDateTime {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// A moment of the wall clock: the instant, and the offset of the local time from UTC at that instant, which
// tells the two hours apart that a clock change repeats.
struct WallTime {
    std::int64_t utcMs = 0; // since 1970-01-01 UTC
    int utcOffsetMinutes = 0; // east of UTC
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds from an arbitrary start; never goes back, never jumps at midnight.
    virtual std::int64_t monotonicMs() const = 0;
    virtual LocalDateTime localNow() const = 0;
    virtual WallTime wallNow() const = 0;
};

} // namespace tv::platform
