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

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds from an arbitrary start; never goes back, never jumps at midnight.
    virtual std::int64_t monotonicMs() const = 0;
    virtual LocalDateTime localNow() const = 0;
};

} // namespace tv::platform
