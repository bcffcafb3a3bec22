#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_timer.h"

#include "modal_driver.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace tv::platform::qt {
namespace {

// Lets real events run for `ms`.
void runFor(int ms)
{
    QtEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms)
        loop.wait(ms - static_cast<int>(elapsed.elapsed()));
}

TEST(QtTimer, EnabledWithNoIntervalIsStopped)
{
    QtTimer timer;
    int ticks = 0;
    timer.setTickHandler([&] { ++ticks; });
    timer.setEnabled(true);
    EXPECT_FALSE(timer.running());
    runFor(50);
    EXPECT_EQ(ticks, 0);

    timer.setInterval(5);
    EXPECT_TRUE(timer.running());
    runFor(60);
    EXPECT_GT(ticks, 0);

    timer.setInterval(0);
    EXPECT_FALSE(timer.running());
    const int before = ticks;
    runFor(30);
    EXPECT_EQ(ticks, before);
}

TEST(QtTimer, DisabledTimersDoNotFire)
{
    QtTimer timer;
    int ticks = 0;
    timer.setTickHandler([&] { ++ticks; });
    timer.setInterval(5);
    EXPECT_FALSE(timer.running());
    runFor(30);
    EXPECT_EQ(ticks, 0);

    timer.setEnabled(true);
    timer.setEnabled(false);
    runFor(30);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(timer.interval(), 5);
}

TEST(QtTimer, ATickWhileTheHandlerWaitsIsDropped)
{
    QtTimer timer;
    int entered = 0;
    int nested = 0;
    bool inside = false;
    timer.setTickHandler([&] {
        ++entered;
        if (inside)
            ++nested;
        inside = true;
        runFor(40); // several intervals pass while this tick waits
        inside = false;
        timer.setEnabled(false);
    });
    timer.setInterval(5);
    timer.setEnabled(true);
    runFor(80);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(nested, 0);
}

} // namespace
} // namespace tv::platform::qt
