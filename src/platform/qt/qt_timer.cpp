#include "platform/qt/qt_timer.h"

namespace tv::platform::qt {

QtTimer::QtTimer()
{
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
}

void QtTimer::setInterval(int ms)
{
    m_interval = ms;
    restart();
}

void QtTimer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    restart();
}

// Any change starts a full interval afresh; QTimer would fire continuously
// at interval 0, which here means stopped.
void QtTimer::restart()
{
    if (m_enabled && m_interval > 0)
        m_timer.start(m_interval);
    else
        m_timer.stop();
}

} // namespace tv::platform::qt
