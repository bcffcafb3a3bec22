#pragma once

#include "platform/qt/owner_only_file_store.h"
#include "platform/qt/qt_clock.h"
#include "platform/qt/qt_devices.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_secret_store.h"
#include "platform/qt/qt_settings_store.h"
#include "platform/qt/route_network_probe.h"
#include "platform/services.h"

#include <QString>

#include <string>

namespace tv::platform::qt {

// Where the settings and secrets of one installation live.
struct StoreLocations {
    QString settingsFile;
    QString secretsFallbackFile;
    // The credential store's service name the secrets are filed under.
    QString keychainService;

    // The executable's base name, with the settings in the user's INI file of
    // that name, or in `settingsFile` when one is given (its secrets then get
    // a service and a fallback file of their own, beside it).
    static StoreLocations forApplication(const QString& applicationName, const QString& settingsFile = {});
};

// The executable's file name without folder and extension.
QString applicationBaseName();
// The application name and this platform's default playout folder.
Environment defaultEnvironment(const QString& applicationName);

// The Qt platform: event loop, clock, timers, sockets, folder watches, web
// clients, settings, secrets and the network probe, with the dialogs and
// desktop the program chose (windowed or console), handed out as the core's
// Services.
class QtPlatform final {
public:
    QtPlatform(const StoreLocations& stores, Environment environment, Dialogs& dialogs, Desktop& desktop);

    Services& services() { return m_services; }
    QtSecretStore& secrets() { return m_secrets; }
    QtSettingsStore& settings() { return m_settings; }

private:
    QtEventLoop m_loop;
    QtClock m_clock;
    QtSettingsStore m_settings;
    OwnerOnlyFileStore m_secretsFile;
    QtSecretStore m_secrets;
    RouteNetworkProbe m_probe;
    QtDevices m_devices;
    Services m_services;
};

} // namespace tv::platform::qt
