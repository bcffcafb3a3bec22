#pragma once

#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/key_value_store.h"
#include "platform/network_probe.h"
#include "platform/tcp_socket.h"
#include "platform/timer.h"

#include <memory>

namespace tv::platform {

class DeviceFactory {
public:
    virtual ~DeviceFactory() = default;
    virtual std::unique_ptr<Timer> createTimer() = 0;
    virtual std::unique_ptr<TcpSocket> createSocket() = 0;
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
};

} // namespace tv::platform
