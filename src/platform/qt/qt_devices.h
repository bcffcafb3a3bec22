#pragma once

#include "platform/qt/tls_authorities.h"
#include "platform/services.h"

#include <memory>

namespace tv::platform::qt {

// Qt's timers, sockets, folder watches, web clients, web servers and links to encoders; the sockets of one
// factory share the system's certificate authorities, read once.
class QtDevices final : public DeviceFactory {
public:
    std::unique_ptr<Timer> createTimer() override;
    std::unique_ptr<TcpSocket> createSocket() override;
    std::unique_ptr<FileWatcher> createFileWatcher() override;
    std::unique_ptr<WebClient> createWebClient() override;
    std::unique_ptr<HttpListener> createHttpListener() override;
    std::unique_ptr<EncoderLink> createEncoderLink() override;

private:
    std::shared_ptr<SystemAuthorities> m_authorities = std::make_shared<SystemAuthorities>();
};

} // namespace tv::platform::qt
