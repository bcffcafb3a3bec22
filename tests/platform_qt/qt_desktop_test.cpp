#include "platform/qt/qt_desktop.h"

#include "modal_driver.h"
#include "temp_folder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

namespace tv::platform::qt {
namespace {

// Receives what QDesktopServices would hand to the desktop.
class UrlCatcher final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

class QtDesktopTest : public ::testing::Test {
protected:
    std::string icon(const char* name, QColor colour) const
    {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(colour);
        const std::string path = (folder / name).string();
        image.save(QString::fromStdString(path), "ICO");
        return path;
    }

    test::TempFolder folder;
};

TEST_F(QtDesktopTest, TheWindowIconIsTheTrayIconAndABadPictureKeepsIt)
{
    QtDesktop desktop(icon("start.ico", Qt::green));
    const QImage green = QApplication::windowIcon().pixmap(16, 16).toImage();
    EXPECT_EQ(green.pixelColor(8, 8), QColor(Qt::green));

    desktop.setWindowIcon(icon("MISC02.ICO", Qt::red));
    EXPECT_EQ(QApplication::windowIcon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(desktop.trayIcon().icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));

    desktop.setWindowIcon((folder / "missing.ico").string());
    EXPECT_EQ(QApplication::windowIcon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
}

// Every run shows one of the same few pictures: each is read once, so Qt's
// pixmap cache keeps one copy of it, not one more for every run.
TEST_F(QtDesktopTest, APictureShownAgainIsTheOneReadBefore)
{
    const std::string eye = icon("eye.ico", Qt::blue);
    QtDesktop desktop(icon("start.ico", Qt::green));
    desktop.setWindowIcon(eye);
    const qint64 shown = QApplication::windowIcon().cacheKey();

    desktop.setWindowIcon(icon("MISC02.ICO", Qt::red));
    EXPECT_NE(QApplication::windowIcon().cacheKey(), shown);
    desktop.setWindowIcon(eye);
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), shown);
    EXPECT_EQ(desktop.trayIcon().icon().cacheKey(), shown);
}

TEST_F(QtDesktopTest, DocumentsAndAddressesGoToTheDesktop)
{
    QtDesktop desktop(icon("start.ico", Qt::green));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    EXPECT_TRUE(desktop.openDocument("/opt/trackvane/Help/ShoutHelp.rtf"));
    EXPECT_TRUE(desktop.openDocument("http://127.0.0.1:8000/admin.cgi?pass=p%20w"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(QStringLiteral("/opt/trackvane/Help/ShoutHelp.rtf")));
    EXPECT_EQ(catcher.urls[1].host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(catcher.urls[1].port(), 8000);
}

TEST_F(QtDesktopTest, TheBusyPointerIsSetOnceAndCleared)
{
    QtDesktop desktop(icon("start.ico", Qt::green));
    desktop.setBusyPointer(true);
    desktop.setBusyPointer(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    desktop.setBusyPointer(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(QtDesktopTest, TrayClicksArriveAsTheWindowsMessages)
{
    QtDesktop desktop(icon("start.ico", Qt::green));
    std::vector<int> messages;
    desktop.onTrayMessage = [&](int message) { messages.push_back(message); };
    Q_EMIT desktop.trayIcon().activated(QSystemTrayIcon::Trigger);
    Q_EMIT desktop.trayIcon().activated(QSystemTrayIcon::Context);
    Q_EMIT desktop.trayIcon().activated(QSystemTrayIcon::MiddleClick);
    EXPECT_TRUE(messages.empty()); // delivered after the tray's own handling
    QCoreApplication::processEvents();
    EXPECT_EQ(messages, (std::vector<int>{514, 517}));
}

TEST_F(QtDesktopTest, TheTipIsSetAsGiven)
{
    QtDesktop desktop(icon("start.ico", Qt::green));
    desktop.setTrayTip("Server 1 Is Down!");
    EXPECT_EQ(desktop.trayIcon().toolTip(), QStringLiteral("Server 1 Is Down!"));
}

} // namespace
} // namespace tv::platform::qt

#include "qt_desktop_test.moc"
