#pragma once

#include "platform/http_listener.h"

#include <set>
#include <stdexcept>
#include <string>

namespace tv::test {

// A web server the tests hand requests to directly; listen() answers as scripted.
class FakeHttpListener final : public platform::HttpListener {
public:
    void setHandler(Handler handler) override { m_handler = std::move(handler); }
    std::string listen(const std::string& host, int port, int timeOutSeconds) override
    {
        const std::string address = host + ":" + std::to_string(port);
        if (refused.count(address) != 0)
            return "The bound address is already in use";
        listenedOn = address;
        timeOut = timeOutSeconds;
        m_port = port;
        return {};
    }
    int port() const override { return m_port; }

    // The answer the program's handler gives.
    platform::HttpAnswer request(const platform::HttpRequest& request) const
    {
        if (!m_handler)
            throw std::logic_error("no handler registered");
        return m_handler(request);
    }

    std::set<std::string> refused; // "host:port" taken by another program
    std::string listenedOn;        // "host:port", empty while it does not listen
    int timeOut = 0;

private:
    Handler m_handler;
    int m_port = 0;
};

} // namespace tv::test
