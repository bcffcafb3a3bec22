#include "platform/qt/qt_devices.h"

#include "platform/qt/qt_encoder_link.h"
#include "platform/qt/qt_file_watcher.h"
#include "platform/qt/qt_http_listener.h"
#include "platform/qt/qt_tcp_socket.h"
#include "platform/qt/qt_timer.h"
#include "platform/qt/qt_web_client.h"

namespace tv::platform::qt {

std::unique_ptr<Timer> QtDevices::createTimer()
{
    return std::make_unique<QtTimer>();
}

std::unique_ptr<TcpSocket> QtDevices::createSocket()
{
    return std::make_unique<QtTcpSocket>(m_authorities);
}

std::unique_ptr<FileWatcher> QtDevices::createFileWatcher()
{
    return std::make_unique<QtFileWatcher>();
}

std::unique_ptr<WebClient> QtDevices::createWebClient()
{
    return std::make_unique<QtWebClient>();
}

std::unique_ptr<HttpListener> QtDevices::createHttpListener()
{
    return std::make_unique<QtHttpListener>();
}

std::unique_ptr<EncoderLink> QtDevices::createEncoderLink()
{
    return std::make_unique<QtEncoderLink>();
}

} // namespace tv::platform::qt
