#include "platform/qt/qt_desktop.h"

#include "platform/qt/qt_text.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QUrl>

namespace tv::platform::qt {

QtDesktop::QtDesktop(const std::string& initialIconPath)
{
    setWindowIcon(initialIconPath);
    // Queued, so the window's handling (a menu, the quit question) runs after
    // the tray has finished delivering the click.
    QObject::connect(
        &m_tray, &QSystemTrayIcon::activated, &m_tray,
        [this](QSystemTrayIcon::ActivationReason reason) {
            if (!onTrayMessage)
                return;
            if (reason == QSystemTrayIcon::Trigger)
                onTrayMessage(kLeftButtonUp);
            else if (reason == QSystemTrayIcon::Context)
                onTrayMessage(kRightButtonUp);
        },
        Qt::QueuedConnection);
}

QtDesktop::~QtDesktop()
{
    setBusyPointer(false);
}

bool QtDesktop::openDocument(const std::string& pathOrUrl)
{
    const QString target = fromBytes(pathOrUrl);
    const QUrl url = target.contains(QStringLiteral("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
    return QDesktopServices::openUrl(url);
}

void QtDesktop::addTrayIcon()
{
    m_tray.show();
}

void QtDesktop::removeTrayIcon()
{
    m_tray.hide();
}

void QtDesktop::setTrayTip(const std::string& tip)
{
    m_tray.setIcon(QApplication::windowIcon());
    m_tray.setToolTip(fromBytes(tip));
}

void QtDesktop::setWindowIcon(const std::string& iconPath)
{
    // Each picture is read once: every run changes the icon, and each new QIcon
    // would put its pixmaps in Qt's pixmap cache again, up to the cache's limit.
    auto loaded = m_icons.find(iconPath);
    if (loaded == m_icons.end()) {
        const QIcon icon(fromBytes(iconPath));
        // A picture that cannot be loaded leaves the icon as it was.
        if (icon.availableSizes().isEmpty())
            return;
        loaded = m_icons.emplace(iconPath, icon).first;
    }
    QApplication::setWindowIcon(loaded->second);
    m_tray.setIcon(loaded->second);
}

void QtDesktop::setBusyPointer(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool QtDesktop::trayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace tv::platform::qt
