#pragma once

#include <functional>
#include <utility>

namespace tv::platform {

// A window timer. It fires only while enabled with an interval above 0;
// changing the interval or re-enabling it starts a full interval afresh.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool enabled() const = 0;

    void setTickHandler(std::function<void()> handler) { m_tick = std::move(handler); }

protected:
    // A tick that comes while the handler still runs (it may wait for events)
    // is dropped rather than nested.
    void tick()
    {
        if (!m_tick || m_inTick)
            return;
        m_inTick = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{m_inTick};
        m_tick();
    }

private:
    std::function<void()> m_tick;
    bool m_inTick = false;
};

} // namespace tv::platform
