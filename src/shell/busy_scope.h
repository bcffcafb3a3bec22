#pragma once

namespace tv {

// Marks its owner busy for one call: a call made while the flag is set (from an event that runs inside one of
// the first call's waits) is turned away by the owner.
class BusyScope final {
public:
    explicit BusyScope(bool& busy) : m_busy(busy) { m_busy = true; }
    ~BusyScope() { m_busy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_busy;
};

} // namespace tv
