#include "platform/qt/qt_platform.h"

#include "platform/qt/os_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <utility>

namespace tv::platform::qt {

QString applicationBaseName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

Environment defaultEnvironment(const QString& applicationName)
{
    Environment environment;
    environment.applicationName = applicationName.toStdString();
    environment.homeFolder = QDir::homePath().toStdString();
    environment.osMajorVersion = osMajorVersion();
    return environment;
}

StoreLocations StoreLocations::forApplication(const QString& applicationName, const QString& settingsFile)
{
    StoreLocations stores;
    if (settingsFile.isEmpty()) {
        stores.settingsFile =
            QSettings(QSettings::IniFormat, QSettings::UserScope, applicationName, applicationName).fileName();
        stores.keychainService = applicationName;
    } else {
        stores.settingsFile = QFileInfo(settingsFile).absoluteFilePath();
        stores.keychainService = applicationName + QLatin1Char(':') + stores.settingsFile;
    }
    const QFileInfo settings(stores.settingsFile);
    stores.secretsFallbackFile = settings.absolutePath() + QLatin1Char('/') + settings.completeBaseName() +
                                 QStringLiteral(".secrets");
    return stores;
}

QtPlatform::QtPlatform(const StoreLocations& stores, Environment environment, Dialogs& dialogs, Desktop& desktop)
    : m_settings(stores.settingsFile),
      m_secretsFile(stores.secretsFallbackFile),
      m_secrets(stores.keychainService, m_secretsFile),
      m_services{m_loop, m_clock, m_settings, m_secrets, dialogs, desktop, m_probe, m_devices, std::move(environment)}
{
}

} // namespace tv::platform::qt
