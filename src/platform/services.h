#pragma once

#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/encoder_link.h"
#include "platform/event_loop.h"
#include "platform/file_watcher.h"
#include "platform/http_listener.h"
#include "platform/key_value_store.h"
#include "platform/network_probe.h"
#include "platform/tcp_socket.h"
#include "platform/timer.h"
#include "platform/web_client.h"

#include <memory>
#include <string>

namespace tv::platform {

class DeviceFactory {
public:
    virtual ~DeviceFactory() = default;
    virtual std::unique_ptr<Timer> createTimer() = 0;
    virtual std::unique_ptr<TcpSocket> createSocket() = 0;
    virtual std::unique_ptr<FileWatcher> createFileWatcher() = 0;
    virtual std::unique_ptr<WebClient> createWebClient() = 0;
    virtual std::unique_ptr<HttpListener> createHttpListener() = 0;
    virtual std::unique_ptr<EncoderLink> createEncoderLink() = 0;
};

// Facts of the installation and of the system it runs on that the core needs.
struct Environment {
    // The executable's base name: the settings are kept under it.
    std::string applicationName = "trackvane";
    // The user's home folder; empty where the system tells of none.
    std::string homeFolder;
    // The operating system's major version, which the start-up check reads.
    int osMajorVersion = 10;
};

// Everything the core needs of the platform, handed in at construction.
struct Services {
    EventLoop& loop;
    Clock& clock;
    KeyValueStore& settings;
    KeyValueStore& secrets;
    Dialogs& dialogs;
    Desktop& desktop;
    NetworkProbe& probe;
    DeviceFactory& devices;
    Environment environment = {};
};

} // namespace tv::platform
