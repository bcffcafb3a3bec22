#include "platform/qt/qt_platform.h"
#include "shell/cartwell_folder.h"

#include "modal_driver.h"
#include "temp_folder.h"

#include <QDir>

#include <gtest/gtest.h>

namespace tv::platform::qt {
namespace {

TEST(StoreLocations, TheUsersFileIsNamedAfterTheProgram)
{
    test::TempFolder config;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string()));
    const StoreLocations stores = StoreLocations::forApplication(QStringLiteral("trackvane"));
    qputenv("XDG_CONFIG_HOME", previous);

    const QString folder = QString::fromStdString(config.path().string()) + QStringLiteral("/trackvane/");
    EXPECT_EQ(stores.settingsFile, folder + QStringLiteral("trackvane.ini"));
    EXPECT_EQ(stores.secretsFallbackFile, folder + QStringLiteral("trackvane.secrets"));
    EXPECT_EQ(stores.keychainService, QStringLiteral("trackvane"));
}

// A settings file of its own (the demo, a portable install) shares no
// secret with the user's own settings.
TEST(StoreLocations, AnExplicitSettingsFileHasSecretsOfItsOwn)
{
    const StoreLocations stores =
        StoreLocations::forApplication(QStringLiteral("trackvane"), QStringLiteral("/srv/demo/station.ini"));
    EXPECT_EQ(stores.settingsFile, QStringLiteral("/srv/demo/station.ini"));
    EXPECT_EQ(stores.secretsFallbackFile, QStringLiteral("/srv/demo/station.secrets"));
    EXPECT_EQ(stores.keychainService, QStringLiteral("trackvane:/srv/demo/station.ini"));

    const StoreLocations relative = StoreLocations::forApplication(QStringLiteral("tv"), QStringLiteral("s.ini"));
    EXPECT_EQ(relative.settingsFile, QDir::current().absoluteFilePath(QStringLiteral("s.ini")));
}

TEST(DefaultEnvironment, NamesTheProgramAndAPlayoutFolderInTheHome)
{
    const Environment environment = defaultEnvironment(QStringLiteral("trackvane"));
    EXPECT_EQ(environment.applicationName, "trackvane");
    EXPECT_EQ(defaultCartwellPath(environment.homeFolder), QDir::homePath().toStdString() + "/cartwell");
}

// The start-up check refuses only systems older than version 4.
TEST(DefaultEnvironment, GivesAVersionTheStartUpCheckAccepts)
{
    EXPECT_GE(defaultEnvironment(QStringLiteral("trackvane")).osMajorVersion, 4);
}

} // namespace
} // namespace tv::platform::qt
