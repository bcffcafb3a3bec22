#include "platform/qt/qt_http_listener.h"

#include "platform/qt/lingering_close.h"
#include "platform/qt/request_framing.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <exception>
#include <vector>

namespace tv::platform::qt {
namespace {

std::string methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

std::string bytes(const QByteArray& data)
{
    return {data.constData(), static_cast<std::size_t>(data.size())};
}

// RFC 3986 3.4 with the forms' "+" for a blank; the bytes stay as sent, whatever their encoding.
std::vector<std::pair<std::string, std::string>> queryPairs(const QByteArray& query)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (QByteArray field : query.split('&')) {
        if (field.isEmpty())
            continue;
        field.replace('+', ' ');
        const qsizetype equals = field.indexOf('=');
        const QByteArray name = equals < 0 ? field : field.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : field.mid(equals + 1);
        pairs.emplace_back(bytes(QByteArray::fromPercentEncoding(name)), bytes(QByteArray::fromPercentEncoding(value)));
    }
    return pairs;
}

HttpRequest plainRequest(const QHttpServerRequest& request)
{
    HttpRequest plain;
    plain.method = methodName(request.method());
    plain.path = bytes(QByteArray::fromPercentEncoding(request.url().path(QUrl::FullyEncoded).toLatin1()));
    plain.query = queryPairs(request.url().query(QUrl::FullyEncoded).toLatin1());
    for (const auto& [name, value] : request.headers())
        plain.headers.emplace_back(bytes(name), bytes(value));
    plain.body = bytes(request.body());
    QHostAddress peer = request.remoteAddress();
    if (const QHostAddress v4(peer.toIPv4Address()); peer.protocol() == QAbstractSocket::IPv6Protocol && !v4.isNull()
                                                       && peer.isEqual(v4, QHostAddress::ConvertV4MappedToIPv4))
        peer = v4;
    plain.peerAddress = peer.toString().toStdString();
    return plain;
}

QByteArray refusal(RequestFraming::Verdict verdict)
{
    QByteArray status = "411 Length Required";
    QByteArray why = "send the body's length";
    if (verdict == RequestFraming::Verdict::HeadTooLarge) {
        status = "431 Request Header Fields Too Large";
        why = "request line and headers too long";
    } else if (verdict == RequestFraming::Verdict::BodyTooLarge) {
        status = "413 Payload Too Large";
        why = "request body too large";
    }
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(why.size())
           + "\r\nConnection: close\r\n\r\n" + why;
}

} // namespace

// The HTTP library's side: requests in, the core's answers out.
class QtHttpListener::Server final : public QAbstractHttpServer {
public:
    Handler handler;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        HttpAnswer answer;
        try {
            answer = handler ? handler(plainRequest(request)) : HttpAnswer{503, {}, "not ready"};
        } catch (const std::exception& error) {
            answer = {500, {{"Content-Type", "text/plain"}}, error.what()};
        }
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(answer.status));
        for (const auto& [name, value] : answer.headers)
            responder.writeHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        responder.writeHeader("Content-Length", QByteArray::number(static_cast<qulonglong>(answer.body.size())));
        responder.writeBody(answer.body.data(), static_cast<qint64>(answer.body.size()));
        return true;
    }

    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    }
};

namespace {

// One connection's watch: its requests' sizes, and the time each may take to arrive.
class ConnectionWatch final : public QObject {
public:
    ConnectionWatch(QTcpSocket* socket, int timeOutMs, std::vector<std::unique_ptr<LingeringClose>>& closings)
        : QObject(socket), m_socket(socket), m_closings(closings)
    {
        m_limit.setSingleShot(true);
        m_limit.setInterval(timeOutMs);
        connect(&m_limit, &QTimer::timeout, this, [this] { drop(); });
        // Connected before the library takes the socket, so it sees the bytes first.
        connect(socket, &QTcpSocket::readyRead, this, [this] { look(); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { closeRefused(); });
        m_limit.start();
    }

private:
    void look()
    {
        if (m_refused) {
            m_socket->skip(m_socket->bytesAvailable());
            return;
        }
        const QByteArray fresh = m_socket->peek(m_socket->bytesAvailable());
        const std::uint64_t before = m_framing.completed();
        const RequestFraming::Verdict verdict = m_framing.take({fresh.constData(), static_cast<std::size_t>(fresh.size())});
        if (verdict != RequestFraming::Verdict::Reading) {
            refuse(verdict);
            return;
        }
        // A whole request is in: the next one has a time-out of its own.
        if (m_framing.completed() != before)
            m_limit.start();
    }

    // The library never sees the rest; the client gets the answer before the connection ends.
    void refuse(RequestFraming::Verdict verdict)
    {
        m_refused = true;
        m_socket->skip(m_socket->bytesAvailable());
        m_socket->write(refusal(verdict));
    }

    // A client that is still sending would see a reset, and maybe no answer, if the socket closed with its bytes
    // unread: the end lingers, reading them away.
    void closeRefused()
    {
        if (!m_refused || m_socket->bytesToWrite() > 0)
            return;
        std::erase_if(m_closings, [](const std::unique_ptr<LingeringClose>& closing) { return closing->done(); });
        if (auto lingering = LingeringClose::hold(m_socket->socketDescriptor())) {
            lingering->finish();
            m_closings.push_back(std::move(lingering));
        }
        drop();
    }

    void drop()
    {
        m_limit.stop();
        m_socket->abort();
        m_socket->deleteLater();
    }

    QTcpSocket* m_socket;
    std::vector<std::unique_ptr<LingeringClose>>& m_closings;
    RequestFraming m_framing;
    QTimer m_limit;
    bool m_refused = false;
};

// Accepts at most kMostConnections at a time and watches each before handing it to the library.
class BoundedTcpServer final : public QTcpServer {
public:
    explicit BoundedTcpServer(int timeOutMs) : m_timeOutMs(timeOutMs) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor) || m_open >= HttpListener::kMostConnections) {
            socket->abort();
            delete socket;
            return;
        }
        ++m_open;
        connect(socket, &QObject::destroyed, this, [this] { --m_open; });
        new ConnectionWatch(socket, m_timeOutMs, m_closings);
        addPendingConnection(socket);
    }

private:
    int m_timeOutMs;
    int m_open = 0;
    std::vector<std::unique_ptr<LingeringClose>> m_closings;
};

} // namespace

QtHttpListener::QtHttpListener() : m_server(std::make_unique<Server>()) {}

QtHttpListener::~QtHttpListener() = default;

void QtHttpListener::setHandler(Handler handler)
{
    m_server->handler = std::move(handler);
}

std::string QtHttpListener::listen(const std::string& host, int port, int timeOutSeconds)
{
    if (!m_server->servers().isEmpty())
        return "already listening";
    const QHostAddress address = host == "localhost" ? QHostAddress(QHostAddress::LocalHost)
                                                     : QHostAddress(QString::fromStdString(host));
    if (address.isNull())
        return "\"" + host + "\" is not an IP address";
    if (port < 0 || port > 65535)
        return "port " + std::to_string(port) + " is out of range";
    auto tcp = std::make_unique<BoundedTcpServer>(timeOutSeconds * 1000);
    if (!tcp->listen(address, static_cast<quint16>(port)))
        return tcp->errorString().toStdString();
    m_server->bind(tcp.release());
    return {};
}

int QtHttpListener::port() const
{
    const QList<QTcpServer*> servers = m_server->servers();
    return servers.isEmpty() ? 0 : servers.front()->serverPort();
}

} // namespace tv::platform::qt
