#include "shell/window_signals.h"

#include "fake_platform.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace tv::test {
namespace {

class WindowSignalsTest : public ::testing::Test {
protected:
    TempFolder folder;
    FakePlatform platform;
    WindowContext window{platform.services, folder.path()};
    WindowSignals signals{window};
};

TEST_F(WindowSignalsTest, SetReadySwitchesThePointerAndTheUpdateButton)
{
    const int passesBefore = platform.loop.waitCalls();
    signals.SetReady(false);
    EXPECT_TRUE(platform.desktop.busy);
    EXPECT_FALSE(window.ui.CmdUpdate.enabled());
    EXPECT_EQ(platform.loop.waitCalls(), passesBefore + 1); // the pointer gets to show

    signals.SetReady(true);
    EXPECT_FALSE(platform.desktop.busy);
    EXPECT_TRUE(window.ui.CmdUpdate.enabled());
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
