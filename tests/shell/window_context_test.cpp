#include "shell/window_context.h"

#include "activity_messages.h"
#include "fake_platform.h"
#include "temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tv {
namespace {

TEST(WindowContext, EverySecretReadOrSavedIsHiddenFromTheLog)
{
    test::TempFolder folder;
    test::FakePlatform fake;
    fake.secrets.values = {{"WebPassword", "ftp-pass-1"}, {"365PassWord", "live-pass-2"}};
    fake.settings.values = {{"WebUserName", "station-user"}};
    WindowContext window{fake.services, folder.path()};

    window.settings.GetSetting("WebPassword", "");
    window.settings.GetSetting("365PassWord", "");
    window.settings.GetSetting("WebUserName", "");
    window.settings.GetSetting("AmazonToken", "TOKEN-DEFAULT");
    window.settings.SaveSetting("Password1", "server-pass-3");
    window.LogActivity("ftp-pass-1 live-pass-2 server-pass-3 TOKEN-DEFAULT station-user");

    EXPECT_THAT(test::activityMessages(window.ui.lstHistory), ::testing::ElementsAre("**** **** **** **** station-user"));
}

} // namespace
} // namespace tv
