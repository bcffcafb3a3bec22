#include "encoder_stand_in.h"

#include <QHostAddress>
#include <QNetworkDatagram>

#include <stdexcept>

namespace tv::test {

TcpEncoderStandIn::TcpEncoderStandIn(Answer answer, bool reads) : m_answer(answer), m_reads(reads)
{
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the TCP encoder stand-in cannot listen");
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++m_connections;
            if (!m_reads) {
                // Qt's buffer takes one byte; the system's fills, then the sender's window closes.
                socket->setReadBufferSize(1);
                continue;
            }
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { take(*socket); });
        }
    });
}

void TcpEncoderStandIn::take(QTcpSocket& socket)
{
    while (socket.canReadLine()) {
        QByteArray line = socket.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        m_commands.push_back(line.toStdString());
        if (m_answer == Answer::Ok)
            socket.write("OK\r\n");
        else if (m_answer == Answer::No)
            socket.write("NO\r\n");
    }
}

UdpEncoderStandIn::UdpEncoderStandIn()
{
    if (!m_socket.bind(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the UDP encoder stand-in cannot bind");
    QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this] {
        while (m_socket.hasPendingDatagrams())
            m_datagrams.push_back(m_socket.receiveDatagram().data().toStdString());
    });
}

} // namespace tv::test
