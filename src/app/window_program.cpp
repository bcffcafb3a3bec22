#include "app/window_program.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QTimer>

namespace tv::app {

WindowProgram::WindowProgram(const Installation& installation)
    : m_programFolder(installation.programFolder),
      m_dialogs(QStringLiteral("Quillfen Devav Ivuvedi")),
      m_desktop((installation.programFolder / "icons" / "start.ico").string()),
      m_platform(installation.stores, installation.environment, m_dialogs, m_desktop),
      m_autostart(Autostart::entryFor(installation.environment.applicationName), installation.command)
{
}

WindowProgram::~WindowProgram()
{
    // The view goes before the window it shows.
    m_view.reset();
    m_core.reset();
}

bool WindowProgram::start()
{
    if (!MainWindow::versionSupported(m_platform.services()))
        return false;
    m_core = std::make_unique<MainWindow>(m_platform.services(),
                                          WindowDialogs{m_rowDialog, m_songTargetsDialog, m_aboutDialog, m_inputDialog},
                                          m_programFolder);
    MainWindow& core = *m_core;
    bindAutostart(core.window().ui.mnuAutostart);
    core.parts().historyBrowser.setWindow(m_playHistoryWindow);
    m_view = std::make_unique<MainWindowView>(
        core, [this] { return m_desktop.trayAvailable(); }, [this](const std::string& url) { openLink(url); });

    m_dialogs.setOwner(m_view.get());
    m_playHistoryWindow.setOwner(m_view.get());
    m_rowDialog.setOwner(m_view.get());
    m_songTargetsDialog.setOwner(m_view.get());
    m_inputDialog.setOwner(m_view.get());
    m_aboutDialog.setOwner(m_view.get());
    const auto logNotice = [&core](const std::string& notice) { core.window().LogActivity(notice); };
    m_platform.secrets().setFallbackNotice(logNotice);
    m_platform.settings().setFailureNotice(logNotice);
    m_desktop.onTrayMessage = [&core](int message) { core.trayMessage(message); };
    // The server ticks are kept however the program ends.
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, m_view.get(), [&core] { core.sessionEnding(); });
    QObject::connect(qGuiApp, &QCoreApplication::aboutToQuit, m_view.get(), [&core] { core.sessionEnding(); });

    core.Initialise();
    QTimer::singleShot(0, m_view.get(), [&core] { core.Load(); });
    return true;
}

void WindowProgram::quitNow()
{
    // A dialog's own event loop would keep the program waiting for an answer no one gives.
    for (int open = 0; open < 16 && QApplication::activeModalWidget() != nullptr; ++open)
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
        else
            QApplication::activeModalWidget()->close();
    if (m_core)
        m_core->quit();
    else
        QCoreApplication::quit();
}

void WindowProgram::bindAutostart(MenuItem& item)
{
    item.setChecked(m_autostart.on());
    item.onClick = [this, &item] {
        const bool wanted = !m_autostart.on();
        if (const std::string failure = m_autostart.set(wanted); !failure.empty())
            m_core->window().LogActivity("The autostart entry could not be changed: " + failure);
        item.setChecked(m_autostart.on());
    };
}

void WindowProgram::openLink(const std::string& url)
{
    m_desktop.openDocument(url);
}

} // namespace tv::app
