#include "platform/qt/qt_event_loop.h"

#include "modal_driver.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace tv::platform::qt {
namespace {

TEST(QtEventLoop, WaitZeroRunsWhatIsPending)
{
    QtEventLoop loop;
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    loop.wait(0);
    EXPECT_TRUE(ran);
}

TEST(QtEventLoop, AnEventEndsTheWaitEarly)
{
    QtEventLoop loop;
    bool ran = false;
    QTimer::singleShot(20, [&] { ran = true; });
    QElapsedTimer elapsed;
    elapsed.start();
    while (!ran && elapsed.elapsed() < 10'000)
        loop.wait(5'000);
    EXPECT_TRUE(ran);
    EXPECT_LT(elapsed.elapsed(), 4'000);
}

// A polling loop that waits 100 ms per pass must sleep, not spin: the timed
// processEvents overload of Qt returns at once when nothing is pending.
TEST(QtEventLoop, AWaitWithNothingPendingBlocks)
{
    QtEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    int passes = 0;
    while (elapsed.elapsed() < 300) {
        loop.wait(100);
        ++passes;
    }
    EXPECT_LE(passes, 30);
}

TEST(QtEventLoop, AWaitNestedInAnEventKeepsTheOuterLimit)
{
    QtEventLoop loop;
    bool innerDone = false;
    QTimer::singleShot(5, [&] {
        loop.wait(10);
        innerDone = true;
    });
    QElapsedTimer elapsed;
    elapsed.start();
    while (!innerDone && elapsed.elapsed() < 5'000)
        loop.wait(50);
    EXPECT_TRUE(innerDone);
    // With nothing more to come, one further wait ends by its own limit.
    elapsed.restart();
    loop.wait(50);
    EXPECT_LT(elapsed.elapsed(), 4'000);
}

} // namespace
} // namespace tv::platform::qt
