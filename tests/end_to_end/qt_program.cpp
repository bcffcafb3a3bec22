#include "qt_program.h"

#include <QCoreApplication>

#include <chrono>

namespace tv::test {

QtProgram::QtProgram(const std::filesystem::path& folder) : m_folder(folder)
{
    const QString settingsFile = QString::fromStdString((folder / "trackvane.ini").string());
    auto stores = platform::qt::StoreLocations::forApplication(QStringLiteral("trackvane-e2e"), settingsFile);
    auto environment = platform::qt::defaultEnvironment(QStringLiteral("trackvane-e2e"));
    m_qt = std::make_unique<platform::qt::QtPlatform>(stores, environment, dialogs, desktop);
    const platform::Services& real = m_qt->services();
    m_services = std::make_unique<platform::Services>(platform::Services{
        real.loop, real.clock, real.settings, real.secrets, dialogs, desktop, probe, real.devices, real.environment});
}

QtProgram::~QtProgram()
{
    if (m_window && !m_window->unloaded()) {
        m_window->window().waits.Quitting = true;
        m_window->ShutdownConnections();
        m_window->Unload();
    }
}

MainWindow& QtProgram::window()
{
    if (!m_window) {
        std::filesystem::create_directories(m_folder / "program");
        m_window = std::make_unique<MainWindow>(*m_services, WindowDialogs{rowDialog, songTargetsDialog, aboutDialog, inputDialog},
                                                m_folder / "program");
    }
    return *m_window;
}

void QtProgram::start()
{
    window().Initialise();
    window().Load();
}

bool QtProgram::runUntil(const std::function<bool()>& done, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

void QtProgram::runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

} // namespace tv::test
