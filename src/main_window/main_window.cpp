#include "main_window/main_window.h"

#include "shell/cartwell_folder.h"
#include "shell/failure.h"
#include "shell/numbers.h"
#include "shell/skip_failure.h"
#include "shell/text.h"

#include <string>

namespace tv {
namespace {

constexpr int kTrayLeftButtonUp = 514;
constexpr int kTrayRightButtonUp = 517;

std::string slot(int i)
{
    return std::to_string(i);
}

} // namespace

MainWindow::MainWindow(platform::Services& services, WindowDialogs dialogs, std::filesystem::path programFolder)
    : m_parts(services, dialogs, std::move(programFolder))
    , m_about(dialogs.about)
{
    setDesignCaptions();
    wireControls();
}

MainWindow::~MainWindow() = default;

void MainWindow::setDesignCaptions()
{
    WindowControls& ui = m_parts.window.ui;
    ui.frmMain.setCaption("Trackvane from Quillfen");
    ui.FrameShout.setCaption("Configuration");
    ui.frameWeb.setCaption("Configuration for Web Page Updating");
    ui.FrameAmazon.setCaption("Configuration for Amazon Pics Updating");
    ui.Frame1.setCaption("Recent History");
    for (int i = 0; i < kServerCount; ++i) {
        ui.Label1[static_cast<std::size_t>(i)].setCaption("Server " + std::to_string(i + 1) + " IP:Port");
        ui.Label1[static_cast<std::size_t>(i + 6)].setCaption("Pass:");
        ui.TxtPassword[static_cast<std::size_t>(i)].setMasked(true);
        ui.cmdServerSettings[static_cast<std::size_t>(i)].setCaption("...");
        ui.cmdServerSettings[static_cast<std::size_t>(i)].setToolTip("Server " + std::to_string(i + 1) +
                                                                     " settings: its kind, mount, stream id");
    }
    ui.Label1[4].setCaption("Refresh Interval");
    ui.Label1[5].setCaption("(seconds)");
    ui.Label1[10].setCaption("Marker Tag:");
    ui.Label1[11].setCaption("Remote Path And File:");
    ui.Label1[12].setCaption("User Name:");
    ui.Label1[13].setCaption("Password:");
    ui.Label1[14].setCaption("FTP Server:");
    ui.Label1[15].setCaption("The Marker tag must surround the text to replace, and appear an even number of times.");
    ui.chkAuto.setCaption("Auto");
    ui.txtWebPassword.setMasked(true);
    ui.CmdUpdate.setCaption("&Update Now");
    ui.cmdShoutHelp.setCaption("&Get Help");
    ui.chkFTPKeepAlive.setCaption("&Keep FTP Connection Alive");
    ui.chkFTPKeepAlive.setToolTip("Will Keep FTP open until Server decides timeout reached. Then, it will open it again");
    ui.chkWebActivate.setCaption("Activate WebPage Updating");
    ui.CmdTest.setCaption("&Test Updating");
    ui.cmdViewHtml.setCaption("&View local Html File");
    ui.cmdViewHistory.setCaption("View &SongHistory File");
    ui.chkAmazonEnable.setCaption("&Activate Amazon Table Updating");
    ui.chkAmazonLarge.setCaption("&Larger Amazon Pics In Table");
    ui.cmdTestAmazonFTPUp.setCaption("&Test Updating");
    ui.cmdViewLocalAmazon.setCaption("&View local Amazon Table");
    ui.Label1[16].setCaption("Ftp Address:");
    ui.Label1[17].setCaption("Username:");
    ui.Label1[18].setCaption("Password:");
    ui.Label1[19].setCaption("Remote Directory:");
    ui.txtAmazonFTP.setText("Uses same settings as Web Server");
    ui.txtAmazonFTPUsername.setText("Uses same settings as Web Server");
    ui.txtAmazonFTPPass.setText("Put your website password here");
    ui.txtAmazonFTPPass.setMasked(true);

    ui.mnuExit.setCaption("&Exit");
    ui.mnuConfigure.setCaption("&Configure");
    ui.mnuCartwellPath.setCaption("Find or change Cartwell path");
    ui.mnuServer.setCaption("&ServerTimeOut");
    ui.mnuCats.setCaption("Categories To Reject");
    ui.mnunoActivity.setCaption("No Activity Options");
    ui.mnuNoActivityText.setCaption("Enter No Activity Text");
    ui.mnunoActivityPeriod.setCaption("Enter No Activity Period (mins)");
    ui.mnuSongHistCount.setCaption("Number Of Items to Scan For Song History");
    ui.mnuProperCase.setCaption("Use Proper Case (Capitalise First Letter Of Each Word...)");
    // The program's own layer ticks it and keeps the entry the tick stands for.
    ui.mnuAutostart.setCaption("Start with the desktop session");
    ui.mnuPrepend.setCaption("Prepend Text to Shoucast info");
    ui.mnuOpen.setCaption("&Open In Browser");
    ui.mnuCustomText.setCaption("&Insert Custom Text");
    ui.mnu365.setCaption("&Live 365");
    ui.mnu365UserName.setCaption("Set Live 365 Username");
    ui.mnu365Password.setCaption("Set Live 365 Password");
    ui.mnuAbout.setCaption("&About");
    ui.mnuPopup.setCaption("Options");
    ui.mnuCustomServertext.setCaption("Send Custom text to Server");
    ui.mpop[0].setCaption("Show");
    ui.mpop[1].setCaption("Close");
}

void MainWindow::wireControls()
{
    WindowControls& ui = m_parts.window.ui;
    ui.lstHistory.onMouseUp = [this](MouseButton button) {
        if (button != MouseButton::Right)
            return;
        const platform::Answer answer = m_parts.window.platform.dialogs.message(
            {"Clear the history?", "Quillfen Trackvane", platform::Buttons::YesNo, platform::Icon::None});
        if (answer == platform::Answer::Yes)
            m_parts.window.ui.lstHistory.clear();
    };

    ui.mnuExit.onClick = [this] { mnuExit_Click(); };
    ui.mnuAbout.onClick = [this] { mnuAbout_Click(); };
    ui.mpop[0].onClick = [this] { mpop_Click(0); };
    ui.mpop[1].onClick = [this] { mpop_Click(1); };

    ui.cmdShoutHelp.onClick = [this] { cmdShoutHelp_Click(); };
}

bool MainWindow::versionSupported(platform::Services& services)
{
    if (services.environment.osMajorVersion >= 4)
        return true;
    services.dialogs.message({"This program only runs under NewShell", "Program Ending", platform::Buttons::Ok,
                              platform::Icon::Critical});
    return false;
}

void MainWindow::Initialise()
{
    m_parts.window.platform.desktop.addTrayIcon();
    // The interval timer is enabled without an interval: it fires only once
    // the settings give it one.
    m_parts.window.Timer1->setEnabled(true);
    m_parts.window.Timer2->setInterval(200);
}

void MainWindow::Load()
{
    platform::Services& platform = m_parts.window.platform;
    platform.desktop.setBusyPointer(true);
    platform.loop.wait(0);
    if (m_parts.window.waits.Quitting) {
        Unload();
        return;
    }
    m_parts.window.LogActivity("Quillfen Trackvane Started.");
    loadAndSchedule();
    platform.desktop.setBusyPointer(false);
    m_parts.window.ui.frmMain.setVisible(true);
    platform.loop.wait(0);
    m_parts.runner.UpdateRun("", -1);
}

void MainWindow::loadSettings()
{
    readLoadStepSettings();
    skipOnFailure([this] { m_parts.live365.LoadLive365Credentials(); });
    GetConfigInfo();
    skipOnFailure([this] { m_parts.input.start(); });
    skipOnFailure([this] { m_parts.rds.configure(); });
}

void MainWindow::loadAndSchedule()
{
    loadSettings();
    m_parts.scheduler.watchInput();
    // The scheduler ticks only once the settings are in: reading them may
    // wait on the credential store, and a tick meanwhile would find no
    // playout folder and no servers yet.
    m_parts.window.Timer2->setEnabled(true);
}

// The reads of the load step; a value that fails to convert leaves its
// control as it was.
void MainWindow::readLoadStepSettings()
{
    WindowControls& ui = m_parts.window.ui;
    Settings& settings = m_parts.window.settings;

    skipOnFailure([&] { ui.chkAmazonEnable.setValue(numbers::toCheckState(settings.GetSetting("AmazonEnabled", "0"))); });
    skipOnFailure([&] { ui.chkAmazonLarge.setValue(numbers::toCheckState(settings.GetSetting("LargeAmazon", "0"))); });
    skipOnFailure([&] { m_parts.rules.setProperCase(numbers::toBool(settings.GetSetting("ProperCase", "True"))); });
    skipOnFailure([&] { m_parts.rules.setSongHistoryCount(m_parts.rules.SongHistoryCount()); });
    skipOnFailure([&] { ShowTabFrame(0); });
    skipOnFailure([&] { ui.txtMarkerTag.setText(settings.GetSetting("MarkerTag", defaults::kMarkerTag)); });
    skipOnFailure([&] { ui.txtRemotePath.setText(settings.GetSetting("RemotePath", defaults::kRemotePath)); });
    skipOnFailure([&] { ui.txtWebUsername.setText(settings.GetSetting("WebUserName", defaults::kWebUserName)); });
    skipOnFailure([&] { ui.chkFTPKeepAlive.setTicked(numbers::toBool(settings.GetSetting("FTPKeepAlive", "False"))); });
    skipOnFailure([&] { ui.txtWebPassword.setText(settings.GetSetting("WebPassword", "")); });
    skipOnFailure([&] { ui.txtFTP.setText(settings.GetSetting("WebFTP", defaults::kWebFtpHost)); });
    skipOnFailure([&] { ui.cboWebProtocol.setValue(settings.GetSetting("WebProtocol", "ftp")); });
    skipOnFailure([&] { ui.chkWebActivate.setTicked(numbers::toBool(settings.GetSetting("Webactivate", "False"))); });
}

void MainWindow::GetConfigInfo()
{
    WindowControls& ui = m_parts.window.ui;
    Settings& settings = m_parts.window.settings;
    platform::Services& platform = m_parts.window.platform;
    const std::function<void(const std::exception&)> report = [&platform](const std::exception& error) {
        const auto* failure = dynamic_cast<const Failure*>(&error);
        const std::string title = failure ? failure->description() + " " + std::to_string(failure->number())
                                          : std::string(error.what()) + " 5";
        platform.dialogs.message({"error in GetConfigInfo", title, platform::Buttons::Ok, platform::Icon::None});
    };
    const auto step = [&report](auto work) { skipOnFailure(work, report); };

    step([&] { ui.frmMain.setCaption(platform.environment.applicationName); });
    step([&] {
        const std::string categories = m_parts.rules.LoadCategories();
        if (!categories.empty())
            m_parts.window.LogActivity("Ignoring Cuts in: " + categories);
    });
    step(
        [&] { m_parts.scheduler.NoActivityPeriod = numbers::toInt32(settings.GetSetting("NoActivityPeriod", "600")); });
    step([&] { m_parts.scheduler.NoActivityText = settings.GetSetting("NoActivity", defaults::kNoActivityText); });
    step([&] {
        for (int i = 0; i < kServerCount; ++i)
            ui.TxtPassword[static_cast<std::size_t>(i)].setText(
                settings.GetSetting("Password" + slot(i), defaults::kServerPassword));
    });
    step([&] {
        for (int i = 0; i < kServerCount; ++i) {
            const auto at = static_cast<std::size_t>(i);
            ui.TxtServer[at].setBackColour(kLightGrey);
            ui.TxtPassword[at].setBackColour(kLightGrey);
            ui.TxtServer[at].setToolTip("Example:  http://77.0.777.777:8000");
            ui.TxtServer[at].setText(settings.GetSetting("Server" + slot(i), defaults::kServerAddress));
            m_parts.window.figures.setStream(i, {.state = StreamPanel::State::Disconnected});
        }
    });
    step([&] {
        ui.txtInt.setText(settings.GetSetting("Interval", "60"));
        m_parts.window.Timer1->setInterval(numbers::toInt16(ui.txtInt.text()) * 1000);
    });
    step([&] {
        m_parts.reader.setCartwellPath(
            settings.GetSetting("CartwellPath", defaultCartwellPath(platform.environment.homeFolder)));
    });
    step([&] {
        const std::string seconds = std::to_string(ServerTimeOut::kDefaultSeconds);
        m_parts.servers.setServerTimeOut(numbers::toInt32(settings.GetSetting("ServerTimeOut", seconds)));
    });
    step([&] { m_parts.servers.LoadServerActivity(); });
    step([&] {
        m_parts.scheduler.AutoUpdate = numbers::toBool(settings.GetSetting("AutoUpdate", "True"));
        ui.chkAuto.setTicked(m_parts.scheduler.AutoUpdate);
    });
}

void MainWindow::ShowTabFrame(int index)
{
    if (index < 0 || index > 2)
        return;
    WindowControls& ui = m_parts.window.ui;
    ui.selectedTab = index;
    ui.FrameShout.setVisible(index == 0);
    ui.frameWeb.setVisible(index == 1);
    ui.FrameAmazon.setVisible(index == 2);
}

void MainWindow::TabStrip1_Click(const std::string& key)
{
    if (text::equalsIgnoreCase(key, "Shoutcast"))
        ShowTabFrame(0);
    else if (text::equalsIgnoreCase(key, "Web"))
        ShowTabFrame(1);
    else if (text::equalsIgnoreCase(key, "Amazon"))
        ShowTabFrame(2);
}

bool MainWindow::closeRequest(bool fromCloseBox, bool trayAvailable)
{
    if (!fromCloseBox)
        return false;
    if (trayAvailable)
        m_parts.window.ui.frmMain.setVisible(false);
    else
        m_parts.window.ui.frmMain.setMinimized(true);
    return true;
}

void MainWindow::trayMessage(int message)
{
    if (message == kTrayLeftButtonUp) {
        restore();
    } else if (message == kTrayRightButtonUp) {
        const WindowControls& ui = m_parts.window.ui;
        const int choice =
            m_parts.window.platform.dialogs.popupMenu({{ui.mpop[0].caption(), true}, {ui.mpop[1].caption(), false}});
        if (choice == 0 || choice == 1)
            m_parts.window.ui.mpop[static_cast<std::size_t>(choice)].click();
    }
}

void MainWindow::TaskbarCreated()
{
    m_parts.window.platform.desktop.addTrayIcon();
}

void MainWindow::restore()
{
    m_parts.window.ui.frmMain.setMinimized(false);
    m_parts.window.ui.frmMain.setVisible(true);
}

void MainWindow::mpop_Click(int index)
{
    if (index == 0)
        restore();
    else if (index == 1)
        mnuExit_Click();
}

void MainWindow::mnuExit_Click()
{
    platform::Services& platform = m_parts.window.platform;
    const platform::Answer answer = platform.dialogs.message(
        {"Totally quit Trackvane", "Close altogether?", platform::Buttons::YesNoCancel, platform::Icon::Question});
    if (answer == platform::Answer::Yes)
        quit();
}

void MainWindow::quit()
{
    platform::Services& platform = m_parts.window.platform;
    if (m_parts.window.waits.Quitting || m_unloaded)
        return;
    m_parts.window.waits.Quitting = true;
    ShutdownConnections();
    while (!ShutdownDone) {
        platform.loop.wait(100);
        m_parts.window.ui.frmMain.setCaption("Please wait, quitting....");
    }
    Unload();
}

void MainWindow::ShutdownConnections()
{
    m_parts.window.Timer1->setEnabled(false);
    m_parts.servers.cancelAll();
    skipOnFailure([this] { m_parts.servers.SaveServerActivity(); });
    platform::TcpSocket& http = m_parts.http.socket();
    while (http.state() != platform::SocketClosed) {
        http.close();
        m_parts.window.platform.loop.wait(50);
    }
    m_parts.ftp.closeForShutdown();
    ShutdownDone = true;
}

void MainWindow::sessionEnding()
{
    skipOnFailure([this] { m_parts.servers.SaveServerActivity(); });
    m_parts.history.finish();
}

void MainWindow::Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_parts.window.Timer2->setEnabled(false);
    m_parts.window.Timer1->setEnabled(false);
    m_parts.history.finish();
    m_parts.window.platform.desktop.removeTrayIcon();
    if (onUnloaded)
        onUnloaded();
}

void MainWindow::cmdShoutHelp_Click()
{
    platform::Services& platform = m_parts.window.platform;
    if (!platform.desktop.openDocument(m_parts.window.folder.file("Help/ShoutHelp.rtf").string()))
        platform.dialogs.message({"Error Showing the help document.", "", platform::Buttons::Ok, platform::Icon::None});
}

void MainWindow::mnuAbout_Click()
{
    m_about.show();
}

} // namespace tv
