#include "pad_service_stand_in.h"

#include <QHostAddress>

#include <stdexcept>

namespace tv::test {

PadServiceStandIn::PadServiceStandIn()
{
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the PAD service stand-in cannot listen on loopback");
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        client = m_server.nextPendingConnection();
        ++connections;
        QObject::connect(client, &QTcpSocket::disconnected, [this] { ++disconnections; });
        for (const std::string& piece : greeting) {
            client->write(piece.data(), static_cast<qint64>(piece.size()));
            client->flush();
        }
    });
}

} // namespace tv::test
