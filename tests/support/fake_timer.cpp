#include "fake_timer.h"

namespace tv::test {

void FakeTimer::setInterval(int ms)
{
    m_interval = ms;
    arm();
}

void FakeTimer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    arm();
}

void FakeTimer::disarm()
{
    if (m_pending != 0)
        m_loop.cancel(m_pending);
    m_pending = 0;
}

void FakeTimer::arm()
{
    disarm();
    if (!m_enabled || m_interval <= 0)
        return;
    m_pending = m_loop.post(
        [this] {
            m_pending = 0;
            arm(); // the next tick is due one interval after this one
            tick();
        },
        m_interval);
}

} // namespace tv::test
