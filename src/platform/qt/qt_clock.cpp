#include "platform/qt/qt_clock.h"

#include <QDateTime>

namespace tv::platform::qt {

QtClock::QtClock()
{
    m_started.start();
}

std::int64_t QtClock::monotonicMs() const
{
    return m_started.elapsed();
}

LocalDateTime QtClock::localNow() const
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

WallTime QtClock::wallNow() const
{
    const QDateTime now = QDateTime::currentDateTime();
    return {now.toMSecsSinceEpoch(), now.offsetFromUtc() / 60};
}

} // namespace tv::platform::qt
