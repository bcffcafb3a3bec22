#pragma once

#include "platform/timer.h"

#include <QTimer>

namespace tv::platform::qt {

// A QTimer that fires only while enabled with an interval above 0.
class QtTimer final : public Timer {
public:
    QtTimer();

    void setInterval(int ms) override;
    int interval() const override { return m_interval; }
    void setEnabled(bool enabled) override;
    bool enabled() const override { return m_enabled; }

    // Whether ticks are due (for tests: enabled with no interval is stopped).
    bool running() const { return m_timer.isActive(); }

private:
    void restart();

    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = false;
};

} // namespace tv::platform::qt
