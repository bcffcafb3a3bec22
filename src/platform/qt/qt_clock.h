#pragma once

#include "platform/clock.h"

#include <QElapsedTimer>

namespace tv::platform::qt {

class QtClock final : public Clock {
public:
    QtClock();
    std::int64_t monotonicMs() const override;
    LocalDateTime localNow() const override;
    WallTime wallNow() const override;

private:
    QElapsedTimer m_started;
};

} // namespace tv::platform::qt
