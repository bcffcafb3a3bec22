/*
 * Drives the main window through a fake platform and a temporary program folder. It checks how
 * settings are read, defaulted and written back, how passwords reach the secret store, how the
 * close box and tray behave, how quitting works, the load step, tabs, help, history clearing and
 * the system-version check. The fixture builds the window lazily through window(), so a test can
 * fill fake settings, secrets and dialog answers before the window reads them. Assertions read the
 * fake's maps, the window's controls and the activity list.
 */
#include "main_window/main_window.h"

#include "activity_messages.h"
#include "fake_platform.h"
#include "temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace tv {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

class MainWindowTest : public ::testing::Test {
protected:
    // The first-start test expects the window caption to equal this name.
    MainWindowTest() { fake.services.environment.applicationName = "trackvane"; }

    // Creates the window on the first call and returns that same window after. Deferring
    // construction lets a test seed fake settings, secrets and dialog answers before the
    // constructor and loadSettings() see them.
    MainWindow& window()
    {
        if (!m_window)
            m_window = std::make_unique<MainWindow>(fake.services, fake.windowDialogs, folder.path());
        return *m_window;
    }
    WindowControls& ui() { return window().window().ui; }
    // Turns the activity history list into plain strings so gmock matchers such as Contains can
    // check single entries.
    std::vector<std::string> logLines() { return test::activityMessages(ui().lstHistory); }
    // Uses at(), so a key that was never stored throws and fails the test instead of reading as an
    // empty string.
    std::string stored(const std::string& key) { return fake.settings.values.at(key); }

    test::TempFolder folder;
    test::FakePlatform fake;

private:
    // Declared last so it is destroyed first, while the fake platform and the folder it was built
    // with still exist.
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(MainWindowTest, AFirstStartShowsAndStoresTheDefaults)
{
    window().loadSettings();

    // No settings exist before this load, so every check below sees the defaults that loading
    // writes back to the store.
    EXPECT_EQ(ui().frmMain.caption(), "trackvane");
    // Each listed key must be in the store after one load, even though nothing put it there.
    for (const char* key : {"SongHistoryCount", "ProperCase", "CartwellPath", "ServerTimeOut", "CatListToReject",
                            "RemotePath", "MarkerTag", "WebUserName", "WebFTP", "Server0", "Server3", "AutoUpdate"})
        EXPECT_TRUE(fake.settings.values.count(key)) << key;
    EXPECT_EQ(stored("SongHistoryCount"), "20");
    EXPECT_EQ(stored("ProperCase"), "True");
    EXPECT_EQ(stored("ServerTimeOut"), "30");
    EXPECT_EQ(stored("RemotePath"), "/VevuVazaro.htm");
    EXPECT_EQ(stored("Server2"), "http://77.7.777.777:8000");
    EXPECT_EQ(stored("AutoUpdate"), "1");
    EXPECT_EQ(ui().txtInt.text(), "60");
    EXPECT_TRUE(ui().chkAuto.ticked());
    // With automatic updating ticked, the interval box is expected to be disabled.
    EXPECT_FALSE(ui().txtInt.enabled());
    EXPECT_TRUE(ui().mnuProperCase.checked());
    // Panel captions count servers from 1, while the setting keys (Server0 to Server3) and the
    // TxtServer array count from 0. So panel(1) shows the server stored under Server0.
    EXPECT_EQ(ui().panel(1).caption(), "Server1 Disconnected");
    EXPECT_EQ(ui().panel(4).caption(), "Server4 Disconnected");
    EXPECT_EQ(ui().TxtServer[0].backColour(), kLightGrey);
    EXPECT_EQ(ui().TxtServer[0].toolTip(), "Example:  http://77.0.777.777:8000");
    EXPECT_EQ(ui().mnuServerTimeOut.caption(), "30");
    EXPECT_THAT(logLines(), Contains("Ignoring Cuts in: ID/TRACKED/DRY/COMM/IRNWRAP/NEWS/QUILLFEN/QUILLFENFULL"));
    // On a first start the shout frame is the visible tab and the web frame is hidden.
    EXPECT_TRUE(ui().FrameShout.visible());
    EXPECT_FALSE(ui().frameWeb.visible());
}

TEST_F(MainWindowTest, PasswordsGoToTheSecretStoreOnly)
{
    // The secret exists before loading, so the first password box must be filled from the secret
    // store rather than from settings.
    fake.secrets.values["Password1"] = "s3cret";
    window().loadSettings();
    // Edits made after loading are expected in the secret store at once, with no explicit save
    // call.
    ui().TxtPassword[2].setText("other");
    ui().txtWebPassword.setText("web");

    EXPECT_EQ(ui().TxtPassword[1].text(), "s3cret");
    EXPECT_EQ(fake.secrets.values.at("Password2"), "other");
    EXPECT_EQ(fake.secrets.values.at("WebPassword"), "web");
    // Scans every plain setting so that neither a Password key nor the secret's text can leak into
    // the ordinary store.
    for (const auto& [key, value] : fake.settings.values) {
        EXPECT_EQ(key.find("Password"), std::string::npos) << key;
        EXPECT_NE(value, "s3cret");
    }
    EXPECT_TRUE(ui().TxtPassword[0].masked());
}

// One stored key, the raw text stored for it, and whether its bound control should end up ticked
// after loading.
struct StoredFormRow {
    const char* key;
    const char* value;
    bool ticked;
};

// Parameterised fixture that reuses the lazy window, so each row's value is stored before the
// window loads.
class StoredForms : public MainWindowTest, public ::testing::WithParamInterface<StoredFormRow> {};

TEST_P(StoredForms, ConvertIntoTheirControls)
{
    const StoredFormRow& row = GetParam();
    fake.settings.values[row.key] = row.value;
    window().loadSettings();
    const std::string key = row.key;
    // Picks the control bound to the row's key. Any key not named earlier falls through to
    // chkWebActivate, which is where the Webactivate row lands.
    const bool ticked = key == "AutoUpdate"     ? ui().chkAuto.ticked()
                        : key == "ProperCase"   ? ui().mnuProperCase.checked()
                        : key == "AmazonEnabled" ? ui().chkAmazonEnable.ticked()
                        : key == "FTPKeepAlive"  ? ui().chkFTPKeepAlive.ticked()
                                                 : ui().chkWebActivate.ticked();
    EXPECT_EQ(ticked, row.ticked);
    // None of these forms may raise a conversion dialog.
    EXPECT_TRUE(fake.dialogs.messages.empty());
}

// True is accepted as "1", "-1", "True" or "true"; false as "0" or "False". For example,
// AutoUpdate stored as "False" leaves chkAuto unticked, although the first-start default writes
// "1".
INSTANTIATE_TEST_SUITE_P(MainWindow, StoredForms,
                         ::testing::Values(StoredFormRow{"AutoUpdate", "1", true},
                                           StoredFormRow{"AutoUpdate", "0", false},
                                           StoredFormRow{"AutoUpdate", "False", false},
                                           StoredFormRow{"ProperCase", "False", false},
                                           StoredFormRow{"ProperCase", "true", true},
                                           StoredFormRow{"AmazonEnabled", "-1", true},
                                           StoredFormRow{"AmazonEnabled", "0", false},
                                           StoredFormRow{"FTPKeepAlive", "True", true},
                                           StoredFormRow{"Webactivate", "-1", true}));

TEST_F(MainWindowTest, AValueThatDoesNotConvertIsReportedAndLoadingGoesOn)
{
    fake.settings.values["NoActivityPeriod"] = "ten";
    fake.settings.values["ServerTimeOut"] = "45";
    fake.settings.values["ProperCase"] = "maybe"; // a load-step read: ignored silently
    window().loadSettings();

    // Only the unconvertible NoActivityPeriod is reported. ProperCase "maybe" raises no dialog.
    ASSERT_EQ(fake.dialogs.messages.size(), 1u);
    EXPECT_EQ(fake.dialogs.messages[0].prompt, "error in GetConfigInfo");
    EXPECT_EQ(fake.dialogs.messages[0].title, "Type mismatch 13");
    // ServerTimeOut is still read as 45 after the failed value, which shows that loading went on
    // past the error.
    EXPECT_EQ(window().servers().timeOutSeconds(), 45);
    // The period that failed to convert keeps 600.
    EXPECT_EQ(window().scheduler().NoActivityPeriod, 600);
}

// A key that exists with an empty value must not be replaced by its default, neither in settings
// nor in the secret store.
TEST_F(MainWindowTest, KeysPresentWithEmptyValuesStayEmpty)
{
    fake.settings.values["NoActivity"] = "";
    fake.settings.values["WebFTP"] = "";
    fake.secrets.values["WebPassword"] = "";
    window().loadSettings();
    EXPECT_EQ(window().scheduler().NoActivityText, "");
    EXPECT_EQ(ui().txtFTP.text(), "");
    EXPECT_EQ(ui().txtWebPassword.text(), "");
}

TEST_F(MainWindowTest, BoundControlsWriteThroughAsTheOperatorEdits)
{
    window().loadSettings();
    ui().txtRemotePath.setText("/now.htm");
    EXPECT_EQ(stored("RemotePath"), "/now.htm");
    ui().chkWebActivate.setTicked(true);
    // A checkbox stores "True" or "False" as text, unlike chkAuto and chkAmazonEnable, which store
    // "1".
    EXPECT_EQ(stored("Webactivate"), "True");
    ui().chkWebActivate.setTicked(false);
    EXPECT_EQ(stored("Webactivate"), "False");

    ui().chkAmazonEnable.setTicked(true); // by code: not stored
    EXPECT_EQ(fake.settings.values.count("AmazonEnabled"), 0u);
    // Only the operator's mouse-up counts as an edit. After it, the ticked state is written
    // through as "1".
    ui().chkAmazonEnable.mouseUp();
    EXPECT_EQ(stored("AmazonEnabled"), "1");
}

TEST_F(MainWindowTest, TheCloseBoxHidesAndTheTrayBringsTheWindowBack)
{
    window().Initialise();
    ui().frmMain.setVisible(true);
    // With the tray in use, a close request returns true, hides the window and shows the tray
    // icon.
    EXPECT_TRUE(window().closeRequest(true));
    EXPECT_FALSE(ui().frmMain.visible());
    EXPECT_TRUE(fake.desktop.trayIconShown);

    ui().frmMain.setMinimized(true);
    // This tray message must make the window visible again and also undo the minimised state.
    window().trayMessage(514);
    EXPECT_TRUE(ui().frmMain.visible());
    EXPECT_FALSE(ui().frmMain.minimized());

    // With the second argument false, the window is minimised instead of hidden.
    EXPECT_TRUE(window().closeRequest(true, false));
    EXPECT_TRUE(ui().frmMain.minimized());
    EXPECT_FALSE(window().closeRequest(false));
}

TEST_F(MainWindowTest, TheTrayMenuOffersShowAndCloseWhichAsksFirst)
{
    window().Initialise();
    // The operator picks the second menu entry, Close, and then answers No to the quit question.
    fake.dialogs.menuChoices = {1};
    fake.dialogs.answers = {platform::Answer::No};
    window().trayMessage(517);

    ASSERT_EQ(fake.dialogs.menus.size(), 1u);
    const auto& menu = fake.dialogs.menus[0];
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].caption, "Show");
    EXPECT_TRUE(menu[0].isDefault);
    EXPECT_EQ(menu[1].caption, "Close");
    ASSERT_EQ(fake.dialogs.messages.size(), 1u);
    EXPECT_EQ(fake.dialogs.messages[0].prompt, "Totally quit Trackvane");
    EXPECT_EQ(fake.dialogs.messages[0].title, "Close altogether?");
    // Answering No leaves the quit flag clear and the window loaded.
    EXPECT_FALSE(window().window().waits.Quitting);
    EXPECT_FALSE(window().unloaded());

    // A different tray message does not open the menu again: the count of shown menus stays at
    // one.
    window().trayMessage(513);
    EXPECT_EQ(fake.dialogs.menus.size(), 1u);
}

TEST_F(MainWindowTest, QuittingSavesTheActiveServersClosesSocketsAndUnloads)
{
    window().Initialise();
    window().loadSettings();
    // Ticking server index 2 must save ServerActive2 as "1" on quit, while the unticked index 0
    // saves "0".
    ui().chkServer[2].setTicked(true);
    bool unloaded = false;
    window().onUnloaded = [&] { unloaded = true; };

    // Both No and Cancel must refuse the quit and leave the quit flag clear.
    for (platform::Answer refusal : {platform::Answer::No, platform::Answer::Cancel}) {
        fake.dialogs.answers = {refusal};
        window().mnuExit_Click();
        EXPECT_FALSE(window().window().waits.Quitting);
    }

    fake.dialogs.answers = {platform::Answer::Yes};
    // After Yes, quitting stops Timer1, closes the HTTP socket, removes the tray icon and fires
    // onUnloaded.
    window().mnuExit_Click();
    EXPECT_TRUE(window().window().waits.Quitting);
    EXPECT_TRUE(window().ShutdownDone);
    EXPECT_EQ(stored("ServerActive2"), "1");
    EXPECT_EQ(stored("ServerActive0"), "0");
    EXPECT_FALSE(window().window().Timer1->enabled());
    EXPECT_EQ(window().http().socket().state(), platform::SocketClosed);
    EXPECT_FALSE(fake.desktop.trayIconShown);
    EXPECT_TRUE(unloaded);
}

TEST_F(MainWindowTest, TheLoadStepLogsTheStartShowsTheWindowAndUpdatesOnce)
{
    window().Initialise();
    EXPECT_FALSE(window().window().Timer2->enabled()) << "no tick before the settings are in";
    // Load() enables Timer2 only after it has read the settings, logs the start message first,
    // shows the window and makes one update attempt.
    window().Load();
    EXPECT_TRUE(window().window().Timer2->enabled());
    const auto lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Quillfen Trackvane Started.");
    EXPECT_TRUE(ui().frmMain.visible());
    EXPECT_THAT(lines, Contains("Attempting Update...."));
}

TEST_F(MainWindowTest, AWindowLoadedWhileQuittingUnloadsAtOnce)
{
    // The quit flag is set before the load step, so Load() must unload at once without logging
    // anything.
    window().window().waits.Quitting = true;
    window().Load();
    EXPECT_TRUE(window().unloaded());
    EXPECT_TRUE(ui().lstHistory.items().empty());
}

TEST_F(MainWindowTest, TabsHelpAboutAndHistoryClearing)
{
    // Tab names match whatever their letter case: "web" and "AMAZON" both select their frames.
    window().TabStrip1_Click("web");
    EXPECT_TRUE(ui().frameWeb.visible());
    EXPECT_FALSE(ui().FrameShout.visible());
    window().TabStrip1_Click("AMAZON");
    EXPECT_TRUE(ui().FrameAmazon.visible());
    window().ShowTabFrame(7);
    EXPECT_TRUE(ui().FrameAmazon.visible());

    // Opening the help document fails, so the error dialog appears, but the path it tried to open
    // is still recorded.
    fake.desktop.openSucceeds = false;
    ui().cmdShoutHelp.click();
    ASSERT_EQ(fake.dialogs.messages.size(), 1u);
    EXPECT_EQ(fake.dialogs.messages[0].prompt, "Error Showing the help document.");
    EXPECT_THAT(fake.desktop.opened.at(0), HasSubstr("ShoutHelp.rtf"));

    ui().mnuAbout.click();
    EXPECT_EQ(fake.aboutDialog.shown, 1);

    // The line goes both to the history list and to log.txt. The file's content is kept to show
    // later that clearing the list leaves the file alone.
    window().window().LogActivity("line");
    const std::string logFile = folder.read("log.txt");
    // The first right-click is answered No and keeps the line. The second is answered Yes and
    // empties the list.
    fake.dialogs.answers = {platform::Answer::No, platform::Answer::Yes};
    ui().lstHistory.mouseUp(MouseButton::Right);
    EXPECT_EQ(ui().lstHistory.count(), 1u);
    ui().lstHistory.mouseUp(MouseButton::Right);
    EXPECT_EQ(ui().lstHistory.count(), 0u);
    EXPECT_EQ(fake.dialogs.messages.back().prompt, "Clear the history?");
    EXPECT_EQ(fake.dialogs.messages.back().title, "Quillfen Trackvane");
    EXPECT_EQ(folder.read("log.txt"), logFile);
}

TEST_F(MainWindowTest, AnOldSystemIsRefused)
{
    // A major version of 3 is too old: versionSupported refuses it and tells the operator why.
    fake.services.environment.osMajorVersion = 3;
    EXPECT_FALSE(MainWindow::versionSupported(fake.services));
    ASSERT_EQ(fake.dialogs.messages.size(), 1u);
    EXPECT_EQ(fake.dialogs.messages[0].prompt, "This program only runs under NewShell");
    EXPECT_EQ(fake.dialogs.messages[0].title, "Program Ending");
}

} // namespace
} // namespace tv
