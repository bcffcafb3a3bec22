// The program's logic on the real Qt platform (event loop, timers, sockets,
// settings file) against streaming-server stand-ins on loopback, with a played
// log in a temporary folder that the test appends to as the playout system would.
#include "main_window/main_window.h"

#include "fake_network_probe.h"
#include "platform/qt/qt_platform.h"
#include "recording_desktop.h"
#include "scripted_dialogs.h"
#include "shoutcast_fixture.h"
#include "temp_folder.h"

#include <QCoreApplication>
#include <QDateTime>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>

namespace tv {
namespace {

using test::ShoutcastFixture;

constexpr int kServers = 3;

std::string songUpdatePrefix()
{
    return "GET /admin.cgi?pass=pass&mode=updinfo&song=";
}

int songUpdates(const ShoutcastFixture& server)
{
    int count = 0;
    for (const std::string& request : server.requests())
        count += request.rfind(songUpdatePrefix(), 0) == 0 ? 1 : 0;
    return count;
}

class EndToEnd : public ::testing::Test {
protected:
    EndToEnd()
    {
        for (auto& server : servers) {
            ShoutcastFixture::Options options;
            options.password = "pass";
            server = std::make_unique<ShoutcastFixture>(options);
        }
        const QString settingsFile = QString::fromStdString((folder / "trackvane.ini").string());
        auto stores = platform::qt::StoreLocations::forApplication("trackvane-e2e", settingsFile);
        auto environment = platform::qt::defaultEnvironment("trackvane-e2e");
        qt = std::make_unique<platform::qt::QtPlatform>(stores, environment, dialogs, desktop);
        // Loopback servers are what this test publishes to, whatever routes the machine has.
        const platform::Services& real = qt->services();
        services = std::make_unique<platform::Services>(platform::Services{
            real.loop, real.clock, real.settings, real.secrets, dialogs, desktop, probe, *qt, real.environment});

        platform::KeyValueStore& settings = services->settings;
        settings.write("CartwellPath", (folder / "cartwell").string());
        settings.write("AutoUpdate", "1");
        settings.write("ProperCase", "False");
        for (int i = 0; i < kServers; ++i) {
            settings.write("Server" + std::to_string(i), "http://127.0.0.1:" + std::to_string(servers[i]->port()));
            settings.write("ServerActive" + std::to_string(i), i == 0 ? "1" : "0");
        }
        services->secrets.write("Password0", "pass");
        play("Nora Vale", "Harbour Lights", "MUSIC/POP");
    }

    ~EndToEnd() override
    {
        if (window && !window->unloaded()) {
            window->window().Quitting = true;
            window->ShutdownConnections();
            window->Unload();
        }
    }

    void play(const std::string& artist, const std::string& title, const std::string& categories)
    {
        const auto logs = folder / "cartwell" / "logs";
        std::filesystem::create_directories(logs);
        const int day = QDate::currentDate().day();
        std::ofstream log(logs / (std::to_string(day) + ".mlog"), std::ios::binary | std::ios::app);
        log << "21:00:00\t10001\t" << artist << '\t' << title << "\t3:30\t" << categories << "\r\n";
    }

    void start()
    {
        window = std::make_unique<MainWindow>(*services, folder / "program");
        std::filesystem::create_directories(folder / "program");
        window->Initialise();
        window->Load();
    }

    // Runs the program's events until `done` holds or `ms` of real time passed.
    static bool runUntil(const std::function<bool()>& done, int ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        return true;
    }
    static void runFor(int ms)
    {
        runUntil([] { return false; }, ms);
    }

    test::TempFolder folder;
    test::ScriptedDialogs dialogs;
    test::RecordingDesktop desktop;
    test::FakeNetworkProbe probe;
    std::array<std::unique_ptr<ShoutcastFixture>, kServers> servers;
    std::unique_ptr<platform::qt::QtPlatform> qt;
    std::unique_ptr<platform::Services> services;
    std::unique_ptr<MainWindow> window;
};

TEST_F(EndToEnd, TheStartPublishesAndEachNewSongFollowsWithinASecond)
{
    start();
    EXPECT_EQ(servers[0]->song(), "Nora Vale - Harbour Lights");
    EXPECT_EQ(window->window().ui.panel(1).caption(), "Stream 1: 3/32 Peak: 5");

    play("Mira Okafor", "Slow River", "MUSIC/SOUL");
    EXPECT_TRUE(runUntil([&] { return servers[0]->song() == "Mira Okafor - Slow River"; }, 1000));

    const int before = songUpdates(*servers[0]);
    play("Station ident", "Trackvane FM", "JINGLE/ID");
    runFor(1500);
    EXPECT_EQ(songUpdates(*servers[0]), before);
    EXPECT_EQ(servers[0]->song(), "Mira Okafor - Slow River");
    EXPECT_EQ(songUpdates(*servers[1]), 0);
}

TEST_F(EndToEnd, UpdateNowPublishesAtOnce)
{
    start();
    const int before = songUpdates(*servers[0]);
    window->window().ui.CmdUpdate.click();
    EXPECT_EQ(songUpdates(*servers[0]), before + 1);
    EXPECT_EQ(servers[0]->song(), "Nora Vale - Harbour Lights");
}

TEST_F(EndToEnd, ACustomTextForServerThreeReachesServerThreeAlone)
{
    services->settings.write("ServerActive1", "1");
    start();
    dialogs.menuChoices = {0};
    dialogs.inputAnswers = {"Live from the harbour"};
    window->window().ui.Label1[2].mouseUp(MouseButton::Right);

    EXPECT_EQ(servers[2]->song(), "Live from the harbour");
    EXPECT_EQ(servers[0]->song(), "Nora Vale - Harbour Lights");
    EXPECT_EQ(servers[1]->song(), "Nora Vale - Harbour Lights");
    EXPECT_FALSE(window->window().ui.chkServer[2].ticked());
}

TEST_F(EndToEnd, TheNoActivityTextIsPublishedAfterThePeriod)
{
    services->settings.write("NoActivityPeriod", "2");
    services->settings.write("NoActivity", "More music soon");
    start();
    EXPECT_TRUE(runUntil([&] { return servers[0]->song() == "More music soon"; }, 5000));
}

} // namespace
} // namespace tv
