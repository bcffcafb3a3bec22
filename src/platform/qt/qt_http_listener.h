#pragma once

#include "platform/http_listener.h"

#include <memory>
#include <string>

namespace tv::platform::qt {

// The program's web server on Qt HTTP Server, behind a TCP server of our own that bounds what each client may
// cost (see HttpListener): every connection is watched by its bytes before the library reads them, all on the
// program's thread, so a slow client holds up no other.
class QtHttpListener final : public HttpListener {
public:
    QtHttpListener();
    ~QtHttpListener() override;

    void setHandler(Handler handler) override;
    std::string listen(const std::string& host, int port, int timeOutSeconds) override;
    int port() const override;

private:
    class Server;
    std::unique_ptr<Server> m_server;
};

} // namespace tv::platform::qt
