// The program's logic on the real Qt platform (event loop, timers, sockets,
// settings file) against streaming-server stand-ins on loopback, with a played
// log in a temporary folder that the test appends to as the playout system would.
#include "main_window/main_window.h"

#include "played_log.h"
#include "qt_program.h"
#include "shoutcast_fixture.h"
#include "temp_folder.h"

#include <QDate>

#include <gtest/gtest.h>

#include <array>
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
        platform::KeyValueStore& settings = program.services().settings;
        settings.write("CartwellPath", (folder / "cartwell").string());
        settings.write("AutoUpdate", "1");
        settings.write("ProperCase", "False");
        for (int i = 0; i < kServers; ++i) {
            settings.write("Server" + std::to_string(i), "http://127.0.0.1:" + std::to_string(servers[i]->port()));
            settings.write("ServerActive" + std::to_string(i), i == 0 ? "1" : "0");
        }
        program.services().secrets.write("Password0", "pass");
        play("Nora Vale", "Harbour Lights", "MUSIC/POP");
    }

    void play(const std::string& artist, const std::string& title, const std::string& categories)
    {
        const auto log = folder / "cartwell" / "logs" / (std::to_string(QDate::currentDate().day()) + ".mlog");
        test::appendToLog(log, test::playedLogLine(artist, title, categories));
    }

    void start()
    {
        program.start();
        window = &program.window();
        settle();
    }
    // The servers answer after the run that sent them the song.
    void settle() { window->runner().waitForServers(); }
    static bool runUntil(const std::function<bool()>& done, int ms) { return test::QtProgram::runUntil(done, ms); }
    static void runFor(int ms) { test::QtProgram::runFor(ms); }

    test::TempFolder folder;
    std::array<std::unique_ptr<ShoutcastFixture>, kServers> servers;
    test::QtProgram program{folder.path()};
    test::ScriptedDialogs& dialogs = program.dialogs;
    MainWindow* window = nullptr;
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
    settle();
    EXPECT_EQ(songUpdates(*servers[0]), before + 1);
    EXPECT_EQ(servers[0]->song(), "Nora Vale - Harbour Lights");
}

TEST_F(EndToEnd, ACustomTextForServerThreeReachesServerThreeAlone)
{
    program.services().settings.write("ServerActive1", "1");
    start();
    dialogs.menuChoices = {0};
    dialogs.inputAnswers = {"Live from the harbour"};
    window->window().ui.Label1[2].mouseUp(MouseButton::Right);
    settle();

    EXPECT_EQ(servers[2]->song(), "Live from the harbour");
    EXPECT_EQ(servers[0]->song(), "Nora Vale - Harbour Lights");
    EXPECT_EQ(servers[1]->song(), "Nora Vale - Harbour Lights");
    EXPECT_FALSE(window->window().ui.chkServer[2].ticked());
}

TEST_F(EndToEnd, TheNoActivityTextIsPublishedAfterThePeriod)
{
    program.services().settings.write("NoActivityPeriod", "2");
    program.services().settings.write("NoActivity", "More music soon");
    start();
    EXPECT_TRUE(runUntil([&] { return servers[0]->song() == "More music soon"; }, 5000));
}

} // namespace
} // namespace tv
