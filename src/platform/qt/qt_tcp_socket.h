#pragma once

#include "platform/tcp_socket.h"

#include <QTcpSocket>

#include <string>

namespace tv::platform::qt {

// The platform socket over QTcpSocket. Qt drops to Unconnected after a
// failure or a close by the peer; the program expects neither to read as
// closed until it closes the socket itself, so both are remembered here.
class QtTcpSocket final : public TcpSocket {
public:
    QtTcpSocket();
    ~QtTcpSocket() override;
    QtTcpSocket(const QtTcpSocket&) = delete;
    QtTcpSocket& operator=(const QtTcpSocket&) = delete;

    void connect(const std::string& host, int port) override;
    void send(const std::string& bytes) override;
    std::string read() override;
    void close() override;
    int state() const override;
    std::string remoteHost() const override { return m_host; }
    std::string peerAddress() const override;

private:
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);
    void onBytesWritten(qint64 bytes);

    QTcpSocket m_socket;
    std::string m_host;
    bool m_failed = false;       // an error came since the last connect
    bool m_closedByPeer = false; // the peer closed since the last connect
    bool m_closing = false;      // our own close: not the peer's
};

} // namespace tv::platform::qt
