#pragma once

#include "platform/qt/lingering_close.h"
#include "platform/qt/tls_authorities.h"
#include "platform/tcp_socket.h"

#include <QSslSocket>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace tv::platform::qt {

// The platform socket over QSslSocket, plain until startTls, one for each
// connection. Qt drops to
// Unconnected after a failure or a close by the peer; the program expects
// neither to read as closed until it closes the socket itself, so both are
// remembered here.
class QtTcpSocket final : public TcpSocket {
public:
    // The system's authorities, read once for all the sockets that share them.
    explicit QtTcpSocket(std::shared_ptr<SystemAuthorities> authorities = std::make_shared<SystemAuthorities>());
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

    void startTls(const TlsSettings& settings) override;
    bool isEncrypted() const override { return m_socket->isEncrypted(); }
    std::string tlsSession() const override;

private:
    void watch();
    static void quieten(QSslSocket& socket);
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);
    void onBytesWritten(qint64 bytes);
    void onEncryptedBytesWritten(qint64 bytes);
    void reportSent(std::size_t bytes, std::size_t remaining);
    void failTls(const std::string& why);
    // From a later pass of the event loop, as every socket event comes.
    void failTlsLater(std::string why);

    std::shared_ptr<SystemAuthorities> m_authorities;
    std::unique_ptr<QSslSocket> m_socket = std::make_unique<QSslSocket>();
    std::unique_ptr<QSslSocket> m_previous; // the last connection's
    std::string m_host;
    bool m_failed = false;       // an error came since the last connect
    bool m_closedByPeer = false; // the peer closed since the last connect
    bool m_closing = false;      // our own close: not the peer's
    bool m_tlsStarted = false;   // startTls since the last connect
    bool m_sending = false;      // bytes sent are not all gone yet
    unsigned m_connection = 0;   // a failure told later belongs to this connection only
    QStringList m_certificateErrors; // why the handshake's certificate was refused
    // Ended encrypted connections still taking in the peer's last bytes.
    std::vector<std::unique_ptr<LingeringClose>> m_closings;
};

} // namespace tv::platform::qt
