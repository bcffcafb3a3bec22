#include "platform/qt/qt_tcp_socket.h"

#include <QHostAddress>
#include <QNetworkProxy>

namespace tv::platform::qt {
namespace {

// Windows Sockets numbers for the failures the program may meet, so the
// numbers read as they would on the original platform.
int errorNumber(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return 10061;
    case QAbstractSocket::HostNotFoundError:
        return 11001;
    case QAbstractSocket::SocketTimeoutError:
        return 10060;
    case QAbstractSocket::NetworkError:
        return 10050;
    case QAbstractSocket::SocketAccessError:
        return 10013;
    case QAbstractSocket::SocketResourceError:
        return 10055;
    case QAbstractSocket::AddressInUseError:
        return 10048;
    default:
        return 10000 + static_cast<int>(error);
    }
}

// The system's send buffer, kept small: send progress then tells what the
// peer took in, not what the system queued (left to itself, Linux queues
// megabytes and reports a whole page sent before a slow server read it).
constexpr int kSendBufferBytes = 64 * 1024;

} // namespace

QtTcpSocket::QtTcpSocket()
{
    // Straight to the peer: no proxy from the environment may reroute it.
    m_socket.setProxy(QNetworkProxy::NoProxy);

    QObject::connect(&m_socket, &QTcpSocket::connected, &m_socket, [this] {
        m_socket.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBufferBytes);
        if (events().connected)
            events().connected();
    });
    QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket, [this] {
        if (events().dataArrival)
            events().dataArrival(static_cast<std::size_t>(m_socket.bytesAvailable()));
    });
    QObject::connect(&m_socket, &QTcpSocket::disconnected, &m_socket, [this] { onDisconnected(); });
    QObject::connect(&m_socket, &QTcpSocket::errorOccurred, &m_socket,
                     [this](QAbstractSocket::SocketError error) { onError(error); });
    QObject::connect(&m_socket, &QTcpSocket::bytesWritten, &m_socket, [this](qint64 bytes) { onBytesWritten(bytes); });
}

QtTcpSocket::~QtTcpSocket()
{
    // Closing a connected QTcpSocket raises its signals; none may reach
    // handlers whose owners are being destroyed.
    QObject::disconnect(&m_socket, nullptr, nullptr, nullptr);
    m_socket.abort();
}

void QtTcpSocket::connect(const std::string& host, int port)
{
    if (port < 1 || port > 65535)
        throw SocketRefusal(380, "Invalid property value");
    close();
    m_host = host;
    m_failed = false;
    m_closedByPeer = false;
    m_socket.connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
}

void QtTcpSocket::send(const std::string& bytes)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return;
    m_socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string QtTcpSocket::read()
{
    const QByteArray bytes = m_socket.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void QtTcpSocket::close()
{
    m_closing = true;
    // What the program queued is handed to the system before the socket goes.
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.flush();
    m_socket.abort();
    m_closing = false;
    m_failed = false;
    m_closedByPeer = false;
}

int QtTcpSocket::state() const
{
    if (m_failed)
        return SocketError;
    if (m_closedByPeer)
        return SocketClosing;
    switch (m_socket.state()) {
    case QAbstractSocket::UnconnectedState:
        return SocketClosed;
    case QAbstractSocket::HostLookupState:
        return SocketResolvingHost;
    case QAbstractSocket::ConnectingState:
        return SocketConnecting;
    case QAbstractSocket::ConnectedState:
        return SocketConnected;
    case QAbstractSocket::BoundState:
        return SocketOpen;
    case QAbstractSocket::ListeningState:
        return SocketListening;
    case QAbstractSocket::ClosingState:
        return SocketClosing;
    }
    return SocketError;
}

std::string QtTcpSocket::peerAddress() const
{
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return {};
    const QHostAddress peer = m_socket.peerAddress();
    // An IPv4 peer reached over a dual-stack socket reads as its plain dotted form.
    bool isIpv4 = false;
    const quint32 ipv4 = peer.toIPv4Address(&isIpv4);
    return (isIpv4 ? QHostAddress(ipv4) : peer).toString().toStdString();
}

void QtTcpSocket::onDisconnected()
{
    if (m_closing || m_failed)
        return;
    m_closedByPeer = true;
    if (events().closedByPeer)
        events().closedByPeer();
}

void QtTcpSocket::onError(QAbstractSocket::SocketError error)
{
    // The peer's close arrives as its own event, as it does on the original platform.
    if (error == QAbstractSocket::RemoteHostClosedError || m_closing)
        return;
    m_failed = true;
    if (events().error)
        events().error(errorNumber(error), m_socket.errorString().toStdString());
}

void QtTcpSocket::onBytesWritten(qint64 bytes)
{
    const auto remaining = static_cast<std::size_t>(m_socket.bytesToWrite());
    if (events().sendProgress)
        events().sendProgress(static_cast<std::size_t>(bytes), remaining);
    if (remaining == 0 && events().sendComplete)
        events().sendComplete();
}

} // namespace tv::platform::qt
