#include "app/main_window_view.h"

#include "fake_platform.h"
#include "modal_driver.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_text.h"
#include "temp_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tv::app {
namespace {

QString caption(const QAction* action)
{
    return action->menu() ? action->menu()->title() : action->text();
}

QStringList captions(const QList<QAction*>& actions)
{
    QStringList list;
    for (const QAction* action : actions)
        if (!action->isSeparator())
            list << caption(action);
    return list;
}

QAction* actionNamed(const QList<QAction*>& actions, const QString& text)
{
    for (QAction* action : actions)
        if (caption(action) == text)
            return action;
    return nullptr;
}

class MainWindowViewTest : public ::testing::Test {
protected:
    MainWindowViewTest() { fake.services.environment.applicationName = "trackvane"; }

    // The window as the program starts it: initialised, then loaded.
    void start()
    {
        core.Initialise();
        core.Load();
    }
    WindowControls& ui() { return core.window().ui; }
    QMenuBar& bar() { return *view.menuBar(); }
    QMenu& menu(const QString& title) { return *actionNamed(bar().actions(), title)->menu(); }
    template <typename Widget>
    Widget& widgetShowing(const QString& text)
    {
        for (Widget* widget : view.findChildren<Widget*>())
            if (widget->text() == text)
                return *widget;
        throw std::runtime_error("no widget shows " + text.toStdString());
    }
    // The line edit beside a label, found through the models the view binds.
    QLineEdit& editOf(const TextBox& box)
    {
        for (QLineEdit* edit : view.findChildren<QLineEdit*>())
            if (edit->text() == platform::qt::fromBytes(box.text()) && edit->echoMode() == QLineEdit::Normal)
                return *edit;
        throw std::runtime_error("no edit shows " + box.text());
    }
    std::vector<QGroupBox*> visibleFrames()
    {
        std::vector<QGroupBox*> frames;
        for (QGroupBox* frame : view.findChildren<QGroupBox*>())
            if (frame->isVisible() && frame->title().startsWith(QStringLiteral("Configuration")))
                frames.push_back(frame);
        return frames;
    }

    test::TempFolder folder;
    test::FakePlatform fake;
    MainWindow core{fake.services, fake.windowDialogs, folder.path()};
    bool trayAvailable = true;
    std::vector<std::string> links;
    MainWindowView view{core, [this] { return trayAvailable; }, [this](const std::string& url) { links.push_back(url); }};
};

TEST_F(MainWindowViewTest, StartShowsTheWindowWithItsTrayIcon)
{
    EXPECT_FALSE(view.isVisible());
    start();
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.windowTitle(), QStringLiteral("trackvane"));
    EXPECT_TRUE(fake.desktop.trayIconShown);

    ASSERT_EQ(view.tabStrip().count(), 3);
    EXPECT_EQ(view.tabStrip().tabText(0), QStringLiteral("Shoutcast  Upload"));
    EXPECT_EQ(view.tabStrip().tabText(1), QStringLiteral("Web Server (Internet Page)"));
    EXPECT_EQ(view.tabStrip().tabText(2), QStringLiteral("Amazon Images"));
    EXPECT_EQ(view.tabStrip().currentIndex(), 0);

    QStringList panels;
    for (const QLabel* panel : view.statusBar()->findChildren<QLabel*>())
        panels << panel->text();
    EXPECT_EQ(panels, (QStringList{QStringLiteral("Server1 Disconnected"), QStringLiteral("Server2 Disconnected"),
                                   QStringLiteral("Server3 Disconnected"), QStringLiteral("Server4 Disconnected")}));
    EXPECT_NO_THROW(widgetShowing<QPushButton>(QStringLiteral("&Update Now")));
    EXPECT_NO_THROW(widgetShowing<QPushButton>(QStringLiteral("&Get Help")));
    EXPECT_NO_THROW(widgetShowing<QLabel>(QStringLiteral("Server 4 IP:Port")));
}

TEST_F(MainWindowViewTest, TheTabStripSwitchesTheFrames)
{
    start();
    ASSERT_EQ(visibleFrames().size(), 1u);
    EXPECT_EQ(visibleFrames()[0]->title(), QStringLiteral("Configuration"));

    view.tabStrip().setCurrentIndex(1);
    ASSERT_EQ(visibleFrames().size(), 1u);
    EXPECT_EQ(visibleFrames()[0]->title(), QStringLiteral("Configuration for Web Page Updating"));
    EXPECT_EQ(ui().selectedTab, 1);

    view.tabStrip().setCurrentIndex(2);
    ASSERT_EQ(visibleFrames().size(), 1u);
    EXPECT_EQ(visibleFrames()[0]->title(), QStringLiteral("Configuration for Amazon Pics Updating"));

    // The core shows a frame: the strip follows.
    core.ShowTabFrame(0);
    EXPECT_EQ(view.tabStrip().currentIndex(), 0);
    EXPECT_EQ(visibleFrames()[0]->title(), QStringLiteral("Configuration"));
}

TEST_F(MainWindowViewTest, TheMenusCarryEveryCaptionInOrder)
{
    start();
    EXPECT_EQ(captions(bar().actions()),
              (QStringList{QStringLiteral("&Exit"), QStringLiteral("&Configure"), QStringLiteral("&Open In Browser"),
                           QStringLiteral("&Insert Custom Text"), QStringLiteral("&Live 365"),
                           QStringLiteral("&About")}));
    QMenu& configure = menu(QStringLiteral("&Configure"));
    EXPECT_EQ(captions(configure.actions()),
              (QStringList{QStringLiteral("Find or change Cartwell path"), QStringLiteral("&ServerTimeOut"),
                           QStringLiteral("Categories To Reject"), QStringLiteral("No Activity Options"),
                           QStringLiteral("Number Of Items to Scan For Song History"),
                           QStringLiteral("Use Proper Case (Capitalise First Letter Of Each Word...)"),
                           QStringLiteral("Prepend Text to Shoucast info"),
                           QStringLiteral("Song Targets and Album Art..."), QStringLiteral("Playout Input..."),
                           QStringLiteral("Play History..."), QStringLiteral("Start with the desktop session")}));
    EXPECT_EQ(captions(actionNamed(configure.actions(), QStringLiteral("&ServerTimeOut"))->menu()->actions()),
              QStringList{QStringLiteral("30")});
    EXPECT_EQ(captions(actionNamed(configure.actions(), QStringLiteral("No Activity Options"))->menu()->actions()),
              (QStringList{QStringLiteral("Enter No Activity Text"),
                           QStringLiteral("Enter No Activity Period (mins)")}));
    EXPECT_EQ(captions(menu(QStringLiteral("&Open In Browser")).actions()),
              QStringList(4, QStringLiteral("http://77.7.777.777:8000")));
    EXPECT_EQ(captions(menu(QStringLiteral("&Live 365")).actions()),
              (QStringList{QStringLiteral("Set Live 365 Username"), QStringLiteral("Set Live 365 Password")}));

    // A ticked command shows its tick; the others are plain commands.
    const QAction* properCase = actionNamed(
        configure.actions(), QStringLiteral("Use Proper Case (Capitalise First Letter Of Each Word...)"));
    EXPECT_TRUE(properCase->isChecked());
    EXPECT_FALSE(actionNamed(configure.actions(), QStringLiteral("Categories To Reject"))->isCheckable());
}

TEST_F(MainWindowViewTest, MenuCommandsReachTheWindow)
{
    start();
    actionNamed(bar().actions(), QStringLiteral("&About"))->trigger();
    EXPECT_EQ(fake.aboutDialog.shown, 1);

    QAction* properCase = actionNamed(menu(QStringLiteral("&Configure")).actions(),
                                      QStringLiteral("Use Proper Case (Capitalise First Letter Of Each Word...)"));
    properCase->trigger();
    EXPECT_FALSE(ui().mnuProperCase.checked());
    EXPECT_FALSE(properCase->isChecked());
    EXPECT_EQ(fake.settings.values.at("ProperCase"), "False");
}

TEST_F(MainWindowViewTest, TypingInAServerBoxStoresItAndClearsItsTick)
{
    start();
    auto boxes = view.findChildren<QCheckBox*>();
    QCheckBox* first = nullptr;
    for (QCheckBox* box : boxes)
        if (box->text().isEmpty() && !first)
            first = box;
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_TRUE(ui().chkServer[0].ticked());
    EXPECT_EQ(widgetShowing<QLabel>(QStringLiteral("Server1Connecting..")).text(), QStringLiteral("Server1Connecting.."));

    QLineEdit& address = editOf(ui().TxtServer[0]);
    address.setFocus();
    address.selectAll();
    QTest::keyClicks(&address, QStringLiteral("http://127.0.0.1:8001"));
    EXPECT_EQ(ui().TxtServer[0].text(), "http://127.0.0.1:8001");
    EXPECT_EQ(fake.settings.values.at("Server0"), "http://127.0.0.1:8001");
    EXPECT_FALSE(ui().chkServer[0].ticked());
    EXPECT_FALSE(first->isChecked());
    EXPECT_EQ(captions(menu(QStringLiteral("&Open In Browser")).actions()).front(),
              QStringLiteral("http://127.0.0.1:8001"));
}

// Tabbing through the boxes only moves the focus: no server loses its tick.
TEST_F(MainWindowViewTest, TabbingThroughAServerBoxKeepsItsTick)
{
    start();
    ui().chkServer[1].setTicked(true);
    QLineEdit& password = *view.findChildren<QLineEdit*>().at(3); // server 2's password, in layout order
    ASSERT_EQ(password.echoMode(), QLineEdit::Password);
    password.setFocus();
    QTest::keyClick(&password, Qt::Key_Tab);
    QTest::keyClick(&password, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(ui().chkServer[1].ticked());

    QTest::keyClick(&password, Qt::Key_X);
    EXPECT_FALSE(ui().chkServer[1].ticked());
}

TEST_F(MainWindowViewTest, PasswordsAreMasked)
{
    start();
    int masked = 0;
    for (const QLineEdit* edit : view.findChildren<QLineEdit*>())
        masked += edit->echoMode() == QLineEdit::Password ? 1 : 0;
    EXPECT_EQ(masked, 6); // four server passwords, the web password and the Amazon tab's fixed one
}

TEST_F(MainWindowViewTest, TheWebTabShowsItsHintAndRunsItsCommands)
{
    start();
    view.tabStrip().setCurrentIndex(1);
    EXPECT_TRUE(widgetShowing<QLabel>(QStringLiteral(
                    "The Marker tag must surround the text to replace, and appear an even number of times."))
                    .isVisible());
    EXPECT_EQ(widgetShowing<QCheckBox>(QStringLiteral("&Keep FTP Connection Alive")).toolTip(),
              QStringLiteral("Will Keep FTP open until Server decides timeout reached. Then, it will open it again"));
    EXPECT_TRUE(widgetShowing<QPushButton>(QStringLiteral("&Test Updating")).isVisible());
    EXPECT_TRUE(widgetShowing<QPushButton>(QStringLiteral("&View local Html File")).isVisible());

    widgetShowing<QPushButton>(QStringLiteral("View &SongHistory File")).click();
    ASSERT_FALSE(fake.dialogs.messages.empty());
    EXPECT_EQ(fake.dialogs.messages.back().prompt,
              "Please re-install. The file " + (folder.path() / "").string() + "SongHistory.htm is missing!");
}

TEST_F(MainWindowViewTest, TheAmazonTabShowsItsBoxesAndCommands)
{
    start();
    view.tabStrip().setCurrentIndex(2);
    for (const char* caption : {"Ftp Address:", "Username:", "Remote Directory:"})
        EXPECT_TRUE(widgetShowing<QLabel>(QString::fromUtf8(caption)).isVisible()) << caption;
    EXPECT_TRUE(widgetShowing<QPushButton>(QStringLiteral("&View local Amazon Table")).isVisible());
    EXPECT_EQ(editOf(ui().txtAmazonFTPRemotePath).text(), QStringLiteral("/"));

    widgetShowing<QPushButton>(QStringLiteral("&View local Amazon Table")).click();
    ASSERT_FALSE(fake.dialogs.messages.empty());
    EXPECT_EQ(fake.dialogs.messages.back().prompt, "Click Yes to view UK Amazon Table, No to view US version.");
}

TEST_F(MainWindowViewTest, TextIsShownAsUtf8OrWindows1252AndTypedBackAsUtf8)
{
    start();
    view.tabStrip().setCurrentIndex(1);
    ui().txtRemotePath.setText("/Caf\xE9.htm");
    QLineEdit& path = editOf(ui().txtRemotePath);
    EXPECT_EQ(path.text(), QStringLiteral(u"/Café.htm"));
    path.setFocus();
    path.end(false);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QStringLiteral(u"é"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Eacute, Qt::NoModifier, QStringLiteral(u"é"));
    QApplication::sendEvent(&path, &press);
    QApplication::sendEvent(&path, &release);
    EXPECT_EQ(ui().txtRemotePath.text(), "/Caf\xC3\xA9.htm\xC3\xA9");
}

TEST_F(MainWindowViewTest, TheModelsChangesReachTheWidgets)
{
    start();
    QLineEdit& interval = editOf(ui().txtInt);
    EXPECT_FALSE(interval.isEnabled()); // auto mode
    ui().chkAuto.setTicked(false);
    EXPECT_TRUE(interval.isEnabled());

    ui().panel(2).setCaption("Stream 2: 3/32 Peak: 5");
    EXPECT_NO_THROW(widgetShowing<QLabel>(QStringLiteral("Stream 2: 3/32 Peak: 5")));

    core.window().LogActivity("<b>not bold</b>");
    auto* history = view.findChild<QListWidget*>();
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->item(history->count() - 1)->text().endsWith(QStringLiteral("<b>not bold</b>")));
    EXPECT_EQ(history->currentRow(), history->count() - 1);
}

// Counts the lines whose text it lays out to measure them.
class MeasuringDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!index.data(Qt::SizeHintRole).isValid())
            ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable int measured = 0;
};

// A line is measured once, when it is added: a list that measured all its
// lines again for each new one made every song cost more the fuller it was.
// A line wider than the list can still be scrolled to.
TEST_F(MainWindowViewTest, TheHistoryMeasuresEachLineOnce)
{
    start();
    auto* history = view.findChild<QListWidget*>();
    ASSERT_NE(history, nullptr);
    auto* delegate = new MeasuringDelegate(history);
    history->setItemDelegate(delegate);
    const int before = history->count();
    constexpr int kLines = 300;
    core.window().LogActivity("A line far wider than the window " + std::string(400, 'x'));
    for (int line = 1; line < kLines; ++line) {
        core.window().LogActivity("line " + std::to_string(line));
        QCoreApplication::processEvents();
    }

    ASSERT_EQ(history->count(), before + kLines);
    EXPECT_LE(delegate->measured, kLines);
    EXPECT_GT(history->horizontalScrollBar()->maximum(), 0);
}

TEST_F(MainWindowViewTest, ARightClickOnTheHistoryOffersToClearIt)
{
    start();
    auto* history = view.findChild<QListWidget*>();
    fake.dialogs.answers.push_back(platform::Answer::Yes);
    QTest::mouseClick(history->viewport(), Qt::RightButton);
    ASSERT_EQ(fake.dialogs.messages.size(), 1u);
    EXPECT_EQ(fake.dialogs.messages[0].prompt, "Clear the history?");
    EXPECT_EQ(history->count(), 0);

    QTest::mouseClick(history->viewport(), Qt::LeftButton);
    EXPECT_EQ(fake.dialogs.messages.size(), 1u);
}

TEST_F(MainWindowViewTest, TheHelpButtonOpensTheHelpDocument)
{
    start();
    widgetShowing<QPushButton>(QStringLiteral("&Get Help")).click();
    ASSERT_EQ(fake.desktop.opened.size(), 1u);
    EXPECT_EQ(fake.desktop.opened[0], (folder.path() / "Help/ShoutHelp.rtf").string());

    fake.desktop.openSucceeds = false;
    widgetShowing<QPushButton>(QStringLiteral("&Get Help")).click();
    ASSERT_FALSE(fake.dialogs.messages.empty());
    EXPECT_EQ(fake.dialogs.messages.back().prompt, "Error Showing the help document.");
}

TEST_F(MainWindowViewTest, TheInfoLinkOpensTheMakersSite)
{
    start();
    auto& link = widgetShowing<QLabel>(QStringLiteral("<a href=\"http://www.quillfen.example\">Quillfen Cartwell</a>"));
    Q_EMIT link.linkActivated(QStringLiteral("http://www.quillfen.example"));
    EXPECT_EQ(links, std::vector<std::string>{"http://www.quillfen.example"});
}

TEST_F(MainWindowViewTest, QuitAsksFirstAndNoLeavesEverythingRunning)
{
    start();
    bool ended = false;
    core.onUnloaded = [&] { ended = true; };

    fake.dialogs.answers.push_back(platform::Answer::No);
    actionNamed(bar().actions(), QStringLiteral("&Exit"))->trigger();
    ASSERT_EQ(fake.dialogs.messages.size(), 1u);
    EXPECT_EQ(fake.dialogs.messages[0].prompt, "Totally quit Trackvane");
    EXPECT_EQ(fake.dialogs.messages[0].title, "Close altogether?");
    EXPECT_FALSE(ended);
    EXPECT_TRUE(view.isVisible());

    fake.dialogs.answers.push_back(platform::Answer::Yes);
    actionNamed(bar().actions(), QStringLiteral("&Exit"))->trigger();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(fake.desktop.trayIconShown);
}

// Closing by the program (the session ending, the program quitting) is not
// the close box: the window goes and the program unloads.
TEST_F(MainWindowViewTest, AClosingThatIsNotTheCloseBoxUnloads)
{
    start();
    bool ended = false;
    core.onUnloaded = [&] { ended = true; };
    EXPECT_TRUE(view.close());
    EXPECT_TRUE(ended);
    EXPECT_TRUE(core.unloaded());
}

// The quit question as the operator sees it: a real message box, answered
// by clicking its buttons.
TEST(MainWindowViewQuit, TheQuestionBoxDecides)
{
    test::TempFolder folder;
    test::FakePlatform fake;
    platform::qt::QtDialogs dialogs(QStringLiteral("Quillfen Devav Ivuvedi"));
    platform::Services services{fake.loop, fake.clock, fake.settings, fake.secrets, dialogs,
                                fake.desktop, fake.probe, fake, {}};
    MainWindow core(services, fake.windowDialogs, folder.path());
    MainWindowView view(core, [] { return false; }, [](const std::string&) {});
    dialogs.setOwner(&view);
    bool ended = false;
    core.onUnloaded = [&] { ended = true; };
    core.Initialise();
    core.Load();

    QString text, title;
    test::whenModal([&](QWidget& box) {
        text = static_cast<QMessageBox&>(box).text();
        title = box.windowTitle();
        test::buttonWithText(box, QStringLiteral("Cancel"))->click();
    });
    view.menuBar()->actions().at(0)->trigger();
    EXPECT_EQ(text, QStringLiteral("Totally quit Trackvane"));
    EXPECT_EQ(title, QStringLiteral("Close altogether?"));
    EXPECT_FALSE(ended);

    test::whenModal([](QWidget& box) { test::buttonWithText(box, QStringLiteral("Yes"))->click(); });
    view.menuBar()->actions().at(0)->trigger();
    EXPECT_TRUE(ended);
}

} // namespace
} // namespace tv::app
