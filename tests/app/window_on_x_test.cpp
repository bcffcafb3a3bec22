// The whole tray program on a real X server (Xvfb, run_in_xvfb.sh): the Qt
// platform, the window and its view, a tray from trayer, and the old
// streaming server's stand-in on loopback.
#include "app/quit_signals.h"
#include "app/window_program.h"

#include "history/sqlite_history_store.h"
#include "modal_driver.h"
#include "shell/settings.h"
#include "shoutcast_fixture.h"
#include "temp_folder.h"
#include "x_windows.h"

#include <QAbstractButton>
#include <QDate>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <tuple>

namespace tv::app {
namespace {

namespace fs = std::filesystem;

// A notification area on the X server, as a desktop's panel gives one.
class Trayer final {
public:
    Trayer()
    {
        m_process.start(QStringLiteral("trayer"),
                        QStringLiteral("--edge top --align right --widthtype pixel --width 100 --height 24 "
                                       "--tint 0xd0d0d0 --transparent true --alpha 0")
                            .split(QLatin1Char(' ')));
        EXPECT_TRUE(m_process.waitForStarted());
        EXPECT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 5000));
    }
    ~Trayer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
        EXPECT_TRUE(QTest::qWaitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }, 3000));
    }

private:
    QProcess m_process;
};

test::ShoutcastFixture::Options withDefaultPassword()
{
    test::ShoutcastFixture::Options options;
    options.password = defaults::kServerPassword;
    return options;
}

// What the window manager sends when the operator clicks the close box.
// Without a window manager a close sent in the first moments after start
// (while the tray docks the icon) can go unanswered; as a person would, the
// operator clicks again until `taken` holds, for up to 10 seconds.
bool pressCloseBox(QWidget& window, const std::function<bool()>& taken)
{
    for (int click = 0; click < 10; ++click) {
        test::x::pressCloseBox(static_cast<std::uint32_t>(window.winId()));
        if (QTest::qWaitFor(taken, 1000))
            return true;
    }
    return false;
}

class WindowOnX : public ::testing::Test {
protected:
    WindowOnX()
    {
        for (const char* file : {"icons/start.ico", "icons/MISC02.ICO", "icons/eye.ico", "Help/ShoutHelp.rtf", "SongHistory.htm"}) {
            fs::create_directories((folder / "program" / file).parent_path());
            fs::copy_file(fs::path(TRACKVANE_PROGRAM_FOLDER) / file, folder / "program" / file);
        }
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Settings/CartwellPath"), QString::fromStdString((folder / "cartwell").string()));
        settings.setValue(QStringLiteral("Settings/Server0"), QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
        settings.setValue(QStringLiteral("Settings/ServerActive0"), QStringLiteral("1"));
        play("Nora Vale", "Harbour Lights", "MUSIC/POP");
        play("The Lanterns", "City Of Glass", "MUSIC/ROCK");
        play("Mira Okafor", "Slow River", "MUSIC/SOUL");
    }

    void play(const std::string& artist, const std::string& title, const std::string& categories)
    {
        for (const QDate day : {QDate::currentDate(), QDate::currentDate().addDays(1)}) {
            fs::create_directories(folder / "cartwell" / "logs");
            std::ofstream log(folder / "cartwell" / "logs" / (std::to_string(day.day()) + ".mlog"),
                              std::ios::binary | std::ios::app);
            log << "21:00:00\t10001\t" << artist << '\t' << title << "\t3:30\t" << categories << "\r\n";
        }
    }

    QString settingsFile() const { return QString::fromStdString((folder / "station.ini").string()); }

    // Starts the program as main() does and waits for its first update.
    WindowProgram& start()
    {
        Installation installation{platform::qt::StoreLocations::forApplication(QStringLiteral("trackvane"), settingsFile()),
                                  platform::qt::defaultEnvironment(QStringLiteral("trackvane")), folder / "program"};
        program = std::make_unique<WindowProgram>(installation);
        EXPECT_TRUE(program->start());
        program->core().onUnloaded = [this] { unloaded = true; };
        EXPECT_TRUE(QTest::qWaitFor([this] { return server.song() == "Mira Okafor - Slow River"; }, 10'000));
        // The operator sees the window (and can close it) once it is on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&program->view(), 5000));
        return *program;
    }

    test::TempFolder folder;
    test::ShoutcastFixture server{withDefaultPassword()};
    std::unique_ptr<WindowProgram> program;
    bool unloaded = false;
};

// Pixels of the tray area (trayer's 100 x 24 at the top right) that show
// colour: our icons are vivid, the tray and the bare screen are grey or black.
int colourfulTrayPixels()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage tray = screen->grabWindow(0, screen->geometry().width() - 100, 0, 100, 24).toImage();
    int count = 0;
    for (int y = 0; y < tray.height(); ++y)
        for (int x = 0; x < tray.width(); ++x)
            count += tray.pixelColor(x, y).hsvSaturation() > 100 ? 1 : 0;
    return count;
}

TEST_F(WindowOnX, TheTrayIconShowsAndComesBackWhenTheTrayRestarts)
{
    auto tray = std::make_unique<Trayer>();
    WindowProgram& running = start();
    EXPECT_TRUE(running.desktop().trayIcon().isVisible());
    EXPECT_TRUE(QTest::qWaitFor([] { return colourfulTrayPixels() > 50; }, 5000));

    tray.reset();
    EXPECT_TRUE(QTest::qWaitFor([] { return colourfulTrayPixels() == 0; }, 5000));
    tray = std::make_unique<Trayer>();
    EXPECT_TRUE(QTest::qWaitFor([] { return colourfulTrayPixels() > 50; }, 5000));
}

TEST_F(WindowOnX, TheTrayMenuOffersShowInBoldAndCloseWhichAsksFirst)
{
    Trayer tray;
    WindowProgram& running = start();

    QStringList items;
    bool showIsBold = false;
    QString question;
    test::whenPopup([&](QMenu& menu) {
        for (const QAction* action : menu.actions())
            items << action->text();
        showIsBold = menu.defaultAction() == menu.actions().at(0) && menu.actions().at(0)->font().bold();
        // The quit question comes up once "Close" is chosen.
        test::whenModal([&](QWidget& box) {
            question = static_cast<QMessageBox&>(box).text();
            test::buttonWithText(box, QStringLiteral("No"))->click();
        });
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(menu.actions().at(1)).center());
    });
    Q_EMIT running.desktop().trayIcon().activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !question.isEmpty(); }, 5000));

    EXPECT_EQ(items, (QStringList{QStringLiteral("Show"), QStringLiteral("Close")}));
    EXPECT_TRUE(showIsBold);
    EXPECT_EQ(question, QStringLiteral("Totally quit Trackvane"));
    EXPECT_FALSE(unloaded);
    EXPECT_TRUE(running.view().isVisible());
}

TEST_F(WindowOnX, TheCloseBoxHidesTheWindowToTheTrayAndALeftClickBringsItBack)
{
    Trayer tray;
    WindowProgram& running = start();

    EXPECT_TRUE(pressCloseBox(running.view(), [&] { return !running.view().isVisible(); }));
    EXPECT_FALSE(unloaded);
    EXPECT_TRUE(running.desktop().trayIcon().isVisible());

    Q_EMIT running.desktop().trayIcon().activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(QTest::qWaitFor([&] { return running.view().isVisible(); }, 5000));
    EXPECT_FALSE(running.view().isMinimized());
}

TEST_F(WindowOnX, WithoutATrayTheCloseBoxMinimises)
{
    WindowProgram& running = start();
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());

    EXPECT_TRUE(pressCloseBox(running.view(), [&] { return running.core().window().ui.frmMain.minimized(); }));
    EXPECT_TRUE(running.view().isMinimized());
    EXPECT_FALSE(unloaded);
}

// The Configure menu's "Play History...": today's plays, newest first, the program's own among them; the filter
// narrows the list, and "Export..." writes what it shows as a report under the name it proposes or another.
TEST_F(WindowOnX, PlayHistoryListsTodaysPlaysAndExportsWhatItShows)
{
    const QDate today = QDate::currentDate();
    std::vector<history::PlayRecord> earlier;
    for (const auto& [artist, title, second] :
         {std::tuple{"Nora Vale", "Harbour Lights", 1}, {"The Lanterns", "City Of Glass", 2}}) {
        history::PlayRecord play;
        play.id = title;
        play.start = history::startAt(platform::LocalDateTime{today.year(), today.month(), today.day(), 0, 0, second}, 0);
        play.artist = artist;
        play.title = title;
        earlier.push_back(play);
    }
    history::SqliteHistoryStore(folder / "program" / "history.sqlite", "").write(earlier);
    WindowProgram& running = start();
    QMenu* configure = nullptr;
    for (QAction* action : running.view().menuBar()->actions())
        if (action->menu() && action->menu()->title() == QStringLiteral("&Configure"))
            configure = action->menu();
    ASSERT_NE(configure, nullptr);
    QAction* playHistory = nullptr;
    for (QAction* action : configure->actions())
        if (action->text() == QStringLiteral("Play History..."))
            playHistory = action;
    ASSERT_NE(playHistory, nullptr);

    QStringList artists;
    int filtered = -1;
    QString proposed;
    QString told;
    const fs::path report = folder / "harbour.txt";
    test::whenModal([&](QWidget& window) {
        auto* plays = window.findChild<QTableWidget*>(QStringLiteral("plays"));
        for (int row = 0; row < plays->rowCount(); ++row)
            artists << plays->item(row, 2)->text();
        QDir().mkpath(QStringLiteral(TRACKVANE_SCREENSHOT_FOLDER));
        EXPECT_TRUE(window.grab().save(QStringLiteral(TRACKVANE_SCREENSHOT_FOLDER "/trackvane-play-history.png")));
        QTest::keyClicks(window.findChild<QLineEdit*>(QStringLiteral("filter")), QStringLiteral("harbour"));
        filtered = plays->rowCount();
        window.findChild<QComboBox*>(QStringLiteral("format"))->setCurrentText(QStringLiteral("SoundExchange"));

        test::whenModal([](const QWidget& dialog) { return qobject_cast<const QFileDialog*>(&dialog) != nullptr; },
                        [&](QWidget& dialog) {
                            auto& chooser = static_cast<QFileDialog&>(dialog);
                            proposed = QFileInfo(chooser.selectedFiles().value(0)).fileName();
                            test::whenModal(
                                [](const QWidget& box) { return qobject_cast<const QMessageBox*>(&box) != nullptr; },
                                [&](QWidget& box) {
                                    told = static_cast<QMessageBox&>(box).text();
                                    test::buttonWithText(box, QStringLiteral("OK"))->click();
                                });
                            chooser.selectFile(QString::fromStdString(report.string()));
                            test::buttonWithText(chooser, QStringLiteral("Save"))->click();
                        });
        test::buttonWithText(window, QStringLiteral("Export..."))->click();
        test::buttonWithText(window, QStringLiteral("Close"))->click();
    });
    playHistory->trigger();

    // The log's three lines are plays too, the two before the newest found as the program started.
    EXPECT_EQ(artists, (QStringList{QStringLiteral("Mira Okafor"), QStringLiteral("The Lanterns"),
                                    QStringLiteral("Nora Vale"), QStringLiteral("The Lanterns"),
                                    QStringLiteral("Nora Vale")}));
    EXPECT_EQ(filtered, 2);
    const QString day = today.toString(QStringLiteral("yyyyMMdd"));
    EXPECT_EQ(proposed, QStringLiteral("Station%1_%1.txt").arg(day));
    EXPECT_TRUE(told.startsWith(QStringLiteral("2 plays written to ") + QString::fromStdString(report.string())))
        << told.toStdString();
    std::ifstream written(report);
    std::string header;
    std::string line;
    std::getline(written, header);
    std::getline(written, line);
    EXPECT_EQ(header.rfind("NAME_OF_SERVICE\t", 0), 0u) << header;
    EXPECT_NE(line.find("Nora Vale\tHarbour Lights"), std::string::npos) << line;
}

// SIGTERM, as a service manager or a terminal's kill sends it, ends the program as Exit does: the plays the
// history could not take wait in the journal for the next start.
TEST_F(WindowOnX, ATerminateSignalEndsTheProgramKeepingWhatWaits)
{
    Trayer tray;
    fs::create_directories(folder / "program" / "unwritable.sqlite");
    QSettings(settingsFile(), QSettings::IniFormat)
        .setValue(QStringLiteral("Settings/HistoryDatabase"), QStringLiteral("unwritable.sqlite"));
    WindowProgram& running = start();
    const QuitSignals signals([&running] { running.quitNow(); });

    std::raise(SIGTERM);

    EXPECT_TRUE(QTest::qWaitFor([this] { return unloaded; }, 10'000));
    EXPECT_NE(folder.read("program/history-journal.jsonl").find("Slow River"), std::string::npos);
}

// The window as the operator sees it, for the build's artifacts (and, when
// asked for, for the README).
TEST_F(WindowOnX, AScreenshotOfTheRunningWindow)
{
    Trayer tray;
    WindowProgram& running = start();
    WindowControls& ui = running.core().window().ui;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui.panel(1).caption() == "Stream 1: 3/32 Peak: 5"; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui.lbllogpath.caption().find("Log Last Updated") != std::string::npos; }, 5000));
    QTest::qWait(300); // the tray icon and the last paint

    QDir().mkpath(QStringLiteral(TRACKVANE_SCREENSHOT_FOLDER));
    const QPixmap window = running.view().grab();
    EXPECT_TRUE(window.save(QStringLiteral(TRACKVANE_SCREENSHOT_FOLDER "/trackvane-window.png")));
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    EXPECT_TRUE(screen.save(QStringLiteral(TRACKVANE_SCREENSHOT_FOLDER "/trackvane-screen.png")));
    if (const QString readme = qEnvironmentVariable("TRACKVANE_README_SCREENSHOT"); !readme.isEmpty()) {
        EXPECT_TRUE(window.save(readme));
    }
}

} // namespace
} // namespace tv::app
