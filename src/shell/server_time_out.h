#pragma once

#include "platform/clock.h"
#include "shell/time_limit.h"

#include <cstdint>

namespace tv {

// "ServerTimeOut": the whole seconds that any wait on a server may last,
// read by every part that waits on a server.
class ServerTimeOut final {
public:
    static constexpr std::int32_t kDefaultSeconds = 30;

    explicit ServerTimeOut(const platform::Clock& clock) : m_clock(clock) {}

    std::int32_t seconds() const { return m_seconds; }
    void set(std::int32_t seconds) { m_seconds = seconds; }
    // A limit of the time-out, counted from now.
    TimeLimit fromNow() const { return {m_clock, static_cast<std::int64_t>(m_seconds) * 1000}; }

private:
    const platform::Clock& m_clock;
    std::int32_t m_seconds = kDefaultSeconds;
};

} // namespace tv
