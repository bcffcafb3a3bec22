#pragma once

#include <QByteArray>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <string>
#include <vector>

namespace tv::test {

// Rivendell's PAD service as a client sees it, on a free loopback port: it sends the updates the test queues
// to the client that connects, as the service sends its latest update to every new client.
class PadServiceStandIn final {
public:
    PadServiceStandIn();

    int port() const { return m_server.serverPort(); }
    // Bytes for the next client, each piece written on its own.
    std::vector<std::string> greeting;
    // The connected client, while it is connected.
    QPointer<QTcpSocket> client;
    int connections = 0;
    int disconnections = 0;

private:
    QTcpServer m_server;
};

} // namespace tv::test
