#include "platform/qt/qt_event_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace tv::platform::qt {

void QtEventLoop::wait(int ms)
{
    if (ms <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // The timed overload of processEvents never blocks, so a caller polling
    // every few milliseconds would spin. Block for one batch of events
    // instead, and let a timer of our own end the block after `ms`. Each call
    // has its own timer, so a wait nested inside an event keeps this one's limit.
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    limit.start(ms);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace tv::platform::qt
