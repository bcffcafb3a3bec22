#include "platform/qt/qt_tcp_socket.h"

#include "platform/qt/qt_text.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <variant>

namespace tv::platform::qt {
namespace {

// Windows Sockets numbers for the failures the program may meet, so the
// socket seam numbers its errors alike on every system.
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

QtTcpSocket::QtTcpSocket(std::shared_ptr<SystemAuthorities> authorities) : m_authorities(std::move(authorities))
{
    watch();
}

QtTcpSocket::~QtTcpSocket()
{
    quieten(*m_socket);
}

void QtTcpSocket::watch()
{
    QSslSocket* socket = m_socket.get();
    // Straight to the peer: no proxy from the environment may reroute it.
    socket->setProxy(QNetworkProxy::NoProxy);

    QObject::connect(socket, &QTcpSocket::connected, socket, [this, socket] {
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBufferBytes);
        if (events().connected)
            events().connected();
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        if (events().dataArrival)
            events().dataArrival(static_cast<std::size_t>(socket->bytesAvailable()));
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { onDisconnected(); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [this](QAbstractSocket::SocketError error) { onError(error); });
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this](qint64 bytes) { onBytesWritten(bytes); });
    QObject::connect(socket, &QSslSocket::encryptedBytesWritten, socket,
                     [this](qint64 bytes) { onEncryptedBytesWritten(bytes); });
    QObject::connect(socket, &QSslSocket::encrypted, socket, [this] {
        if (events().encrypted)
            events().encrypted();
    });
    // Never ignored: the handshake fails after this and the texts say why.
    QObject::connect(socket, &QSslSocket::sslErrors, socket, [this](const QList<QSslError>& errors) {
        for (const QSslError& error : errors)
            m_certificateErrors.append(error.errorString());
    });
}

void QtTcpSocket::quieten(QSslSocket& socket)
{
    // Closing a connected socket raises its signals; none may reach
    // handlers whose owners are being destroyed or have moved on.
    QObject::disconnect(&socket, nullptr, nullptr, nullptr);
    socket.abort();
}

void QtTcpSocket::connect(const std::string& host, int port)
{
    if (port < 1 || port > 65535)
        throw SocketRefusal(380, "Invalid property value");
    close();
    // A fresh socket for each connection: Qt's keeps TLS state from one
    // connection into the next, and leaves out the next one's close_notify.
    // The old one may be emitting the signal this runs in: it goes with the
    // connection after this one.
    quieten(*m_socket);
    m_previous = std::exchange(m_socket, std::make_unique<QSslSocket>());
    watch();
    ++m_connection;
    m_host = host;
    m_socket->connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
}

void QtTcpSocket::send(const std::string& bytes)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_sending = m_sending || !bytes.empty();
    m_socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string QtTcpSocket::read()
{
    const QByteArray bytes = m_socket->readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void QtTcpSocket::close()
{
    m_closing = true;
    std::erase_if(m_closings, [](const std::unique_ptr<LingeringClose>& closing) { return closing->done(); });
    std::unique_ptr<LingeringClose> lingering;
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        // What the program queued is handed to the system before the socket goes.
        m_socket->flush();
        if (m_socket->isEncrypted()) {
            lingering = LingeringClose::hold(m_socket->socketDescriptor());
            // RFC 8446 6.1: close_notify says the data ended here and was not cut.
            m_socket->disconnectFromHost();
            m_socket->flush();
        }
    }
    m_socket->abort();
    if (lingering) {
        lingering->finish();
        m_closings.push_back(std::move(lingering));
    }
    m_closing = false;
    m_failed = false;
    m_closedByPeer = false;
    m_tlsStarted = false;
    m_sending = false;
}

int QtTcpSocket::state() const
{
    if (m_failed)
        return SocketError;
    if (m_closedByPeer)
        return SocketClosing;
    switch (m_socket->state()) {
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
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return {};
    const QHostAddress peer = m_socket->peerAddress();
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
    if (m_closing || m_failed)
        return;
    if (m_tlsStarted && !m_socket->isEncrypted()) {
        if (!m_certificateErrors.isEmpty())
            failTls(toBytes(m_certificateErrors.join(QStringLiteral("; "))));
        else if (error == QAbstractSocket::RemoteHostClosedError)
            failTls("the server closed the connection during the TLS handshake");
        else
            failTls(toBytes(m_socket->errorString()));
        return;
    }
    // The peer's close arrives as its own event (disconnected), not as a failure.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    m_failed = true;
    if (events().error)
        events().error(errorNumber(error), m_socket->errorString().toStdString());
}

void QtTcpSocket::onBytesWritten(qint64 bytes)
{
    // Encrypted, this tells bytes taken into TLS, not bytes gone: those come below.
    if (m_socket->isEncrypted())
        return;
    reportSent(static_cast<std::size_t>(bytes), static_cast<std::size_t>(m_socket->bytesToWrite()));
}

void QtTcpSocket::onEncryptedBytesWritten(qint64 bytes)
{
    // The handshake's own records move too, while nothing of the caller's may.
    if (!m_sending)
        return;
    const auto remaining = static_cast<std::size_t>(m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite());
    reportSent(static_cast<std::size_t>(bytes), remaining);
}

void QtTcpSocket::reportSent(std::size_t bytes, std::size_t remaining)
{
    m_sending = remaining > 0;
    if (events().sendProgress)
        events().sendProgress(bytes, remaining);
    if (remaining == 0 && events().sendComplete)
        events().sendComplete();
}

void QtTcpSocket::startTls(const TlsSettings& settings)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState || m_tlsStarted) {
        failTlsLater("TLS can start only once, on a connected socket");
        return;
    }
    m_tlsStarted = true;
    m_certificateErrors.clear();
    if (!QSslSocket::supportsSsl()) {
        failTlsLater("this system has no TLS library");
        return;
    }
    QList<QSslCertificate> extra;
    if (!settings.extraCaFile.empty()) {
        auto read = extraAuthorities(settings.extraCaFile);
        if (const std::string* why = std::get_if<std::string>(&read)) {
            failTlsLater(*why);
            return;
        }
        extra = std::get<QList<QSslCertificate>>(std::move(read));
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Setting any authority list turns off the system store's on-demand
    // loading, so the system's authorities are listed here as well.
    tls.setCaCertificates(m_authorities->certificates() + extra);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Kept, so that tlsSession() has the session for another connection to resume.
    tls.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    tls.setSessionTicket(QByteArray::fromStdString(settings.resumeSession));
    m_socket->setSslConfiguration(tls);
    m_socket->setPeerVerifyName(QString::fromStdString(settings.peerName.empty() ? m_host : settings.peerName));
    m_socket->startClientEncryption();
}

std::string QtTcpSocket::tlsSession() const
{
    if (!m_socket->isEncrypted())
        return {};
    return m_socket->sslConfiguration().sessionTicket().toStdString();
}

void QtTcpSocket::failTls(const std::string& why)
{
    m_failed = true;
    if (events().tlsFailed)
        events().tlsFailed(why);
}

void QtTcpSocket::failTlsLater(std::string why)
{
    QTimer::singleShot(0, m_socket.get(), [this, connection = m_connection, why = std::move(why)] {
        if (connection == m_connection && !m_failed)
            failTls(why);
    });
}

} // namespace tv::platform::qt
