#include "shell/window_signals.h"

#include "fake_platform.h"

#include <gtest/gtest.h>

namespace tv::test {
namespace {

class WindowSignalsTest : public ::testing::Test {
protected:
    FakePlatform platform;
    WindowWaits waits{platform.loop};
    Button updateNow;
    WindowSignals signals{platform.desktop, waits, updateNow};
};

TEST_F(WindowSignalsTest, SetReadySwitchesThePointerAndTheUpdateButton)
{
    const int passesBefore = platform.loop.waitCalls();
    signals.SetReady(false);
    EXPECT_TRUE(platform.desktop.busy);
    EXPECT_FALSE(updateNow.enabled());
    EXPECT_EQ(platform.loop.waitCalls(), passesBefore + 1); // the pointer gets to show

    signals.SetReady(true);
    EXPECT_FALSE(platform.desktop.busy);
    EXPECT_TRUE(updateNow.enabled());
}

TEST_F(WindowSignalsTest, TheTrayTipHoldsAtMost63Characters)
{
    signals.SetTrayTip("Updating");
    EXPECT_EQ(platform.desktop.trayTip(), "Updating");

    const std::string seventy(70, 'x');
    signals.SetTrayTip(seventy);
    EXPECT_EQ(platform.desktop.trayTip(), seventy.substr(0, 63));

    std::string accented;
    for (int i = 0; i < 70; ++i)
        accented += "\xC3\xA9"; // é in UTF-8
    signals.SetTrayTip(accented);
    EXPECT_EQ(platform.desktop.trayTip(), accented.substr(0, 126)); // 63 characters, none cut in half

    const std::string windows1252(70, '\xE9');
    signals.SetTrayTip(windows1252);
    EXPECT_EQ(platform.desktop.trayTip(), windows1252.substr(0, 63));
}

} // namespace
} // namespace tv::test
