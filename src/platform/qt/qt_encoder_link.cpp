#include "platform/qt/qt_encoder_link.h"

#include "platform/qt/qt_text.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <utility>

namespace tv::platform::qt {
namespace {

// The system's send buffer, kept small: an encoder that stops reading holds
// up little, and the caller hears soon that its sends are not going out.
constexpr int kSendBufferBytes = 16 * 1024;

std::string socketFailure(const QAbstractSocket& socket)
{
    if (socket.error() == QAbstractSocket::RemoteHostClosedError)
        return "the encoder closed the connection";
    return toBytes(socket.errorString());
}

} // namespace

QtEncoderLink::QtEncoderLink() = default;

QtEncoderLink::~QtEncoderLink()
{
    retire();
}

void QtEncoderLink::open(const EncoderAddress& address)
{
    close();
    m_kind = address.kind;
    switch (address.kind) {
    case EncoderAddress::Kind::Tcp:
    case EncoderAddress::Kind::Udp:
        openSocket(address);
        break;
    case EncoderAddress::Kind::Serial:
        openSerial(address);
        break;
    case EncoderAddress::Kind::Pipe:
        openPipe(address);
        break;
    }
}

void QtEncoderLink::openSocket(const EncoderAddress& address)
{
    std::unique_ptr<QAbstractSocket> socket;
    if (address.kind == EncoderAddress::Kind::Tcp)
        socket = std::make_unique<QTcpSocket>();
    else
        socket = std::make_unique<QUdpSocket>();
    QAbstractSocket* raw = socket.get();
    // Straight to the encoder: no proxy from the environment may reroute it.
    raw->setProxy(QNetworkProxy::NoProxy);
    QObject::connect(raw, &QAbstractSocket::connected, raw, [this, raw] {
        if (m_kind == EncoderAddress::Kind::Tcp)
            raw->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBufferBytes);
        onOpened();
    });
    QObject::connect(raw, &QAbstractSocket::errorOccurred, raw,
                     [this, raw](QAbstractSocket::SocketError) { onLost(socketFailure(*raw)); });
    QObject::connect(raw, &QAbstractSocket::disconnected, raw,
                     [this] { onLost("the encoder closed the connection"); });
    watch(*raw);
    m_device = std::move(socket);
    raw->connectToHost(QString::fromStdString(address.host), static_cast<quint16>(address.port));
}

void QtEncoderLink::openSerial(const EncoderAddress& address)
{
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(QString::fromStdString(address.path));
    port->setBaudRate(address.baud);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    if (!port->open(QIODevice::ReadWrite)) {
        const std::string why = "the serial line " + address.path + " cannot be opened: " + toBytes(port->errorString());
        later([this, why] {
            if (events().closed)
                events().closed(why);
        });
        return;
    }
    QSerialPort* raw = port.get();
    // Watched once open: a failure to open is told above, once.
    QObject::connect(raw, &QSerialPort::errorOccurred, raw, [this, raw, path = address.path](QSerialPort::SerialPortError error) {
        if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError)
            return;
        onLost("the serial line " + path + " failed: " + toBytes(raw->errorString()));
    });
    watch(*raw);
    m_device = std::move(port);
    later([this] { onOpened(); });
}

void QtEncoderLink::openPipe(const EncoderAddress& address)
{
    PipeWriter::Events pipeEvents;
    pipeEvents.drained = [this] { onWritten(); };
    pipeEvents.lost = [this](const std::string& why) { onLost(why); };
    m_pipe = std::make_unique<PipeWriter>(std::move(pipeEvents));
    const std::string why = m_pipe->open(address.path);
    if (!why.empty()) {
        m_pipe.reset();
        later([this, why] {
            if (events().closed)
                events().closed(why);
        });
        return;
    }
    later([this] { onOpened(); });
}

void QtEncoderLink::watch(QIODevice& device)
{
    QObject::connect(&device, &QIODevice::readyRead, &device, [this] { onReadable(); });
    QObject::connect(&device, &QIODevice::bytesWritten, &device, [this] { onWritten(); });
}

void QtEncoderLink::onOpened()
{
    m_open = true;
    if (events().opened)
        events().opened();
}

void QtEncoderLink::onReadable()
{
    std::string bytes;
    if (auto* udp = qobject_cast<QUdpSocket*>(m_device.get())) {
        while (udp->hasPendingDatagrams())
            bytes += udp->receiveDatagram().data().toStdString();
    } else {
        bytes = m_device->readAll().toStdString();
    }
    if (!bytes.empty() && events().received)
        events().received(bytes);
}

void QtEncoderLink::onWritten()
{
    if (m_device && m_device->bytesToWrite() > 0)
        return;
    // A datagram tells its bytes written from inside the write itself: told from a later pass, as everything is.
    later([this] {
        if (events().sent)
            events().sent();
    });
}

void QtEncoderLink::onLost(const std::string& why)
{
    // A socket tells its end twice (the error, then disconnected): the first says why.
    if (!m_device && !m_pipe)
        return;
    retire();
    later([this, why] {
        if (events().closed)
            events().closed(why);
    });
}

void QtEncoderLink::send(const std::string& bytes)
{
    if (!m_open || bytes.empty())
        return;
    if (m_pipe) {
        const std::string why = m_pipe->write(bytes);
        if (!why.empty())
            onLost(why);
        else if (!m_pipe->pending())
            onWritten();
        return;
    }
    if (m_device->write(bytes.data(), static_cast<qint64>(bytes.size())) >= 0)
        return;
    // Nothing was queued, and Qt raises no error signal for it: told here, and the link is free for the next.
    // A connected datagram socket fails so once the encoder's host refused an earlier datagram.
    const std::string why = m_kind == EncoderAddress::Kind::Udp
                                ? std::string("the encoder refused a datagram: nothing takes datagrams at its port")
                                : "the link refused the bytes: " + toBytes(m_device->errorString());
    later([this, why] {
        if (events().error)
            events().error(why);
        if (events().sent)
            events().sent();
    });
}

void QtEncoderLink::close()
{
    retire();
    ++m_generation;
}

void QtEncoderLink::later(std::function<void()> work)
{
    QTimer::singleShot(0, &m_context, [this, generation = m_generation, work = std::move(work)] {
        if (generation == m_generation)
            work();
    });
}

void QtEncoderLink::retire()
{
    m_open = false;
    m_pipe.reset();
    if (!m_device)
        return;
    // It may be telling of its own end right now: it goes once that is over.
    QObject::disconnect(m_device.get(), nullptr, nullptr, nullptr);
    if (auto* socket = qobject_cast<QAbstractSocket*>(m_device.get()))
        socket->abort();
    else
        m_device->close();
    m_device.release()->deleteLater();
}

} // namespace tv::platform::qt
