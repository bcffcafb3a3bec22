#pragma once

#include "platform/encoder_link.h"
#include "platform/qt/pipe_writer.h"

#include <QIODevice>
#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace tv::platform::qt {

// The encoder link over QTcpSocket, QUdpSocket (connected: one datagram per
// write), QSerialPort, or a named pipe written without blocking.
class QtEncoderLink final : public EncoderLink {
public:
    QtEncoderLink();
    ~QtEncoderLink() override;
    QtEncoderLink(const QtEncoderLink&) = delete;
    QtEncoderLink& operator=(const QtEncoderLink&) = delete;

    void open(const EncoderAddress& address) override;
    void send(const std::string& bytes) override;
    void close() override;
    bool isOpen() const override { return m_open; }

private:
    void openSocket(const EncoderAddress& address);
    void openSerial(const EncoderAddress& address);
    void openPipe(const EncoderAddress& address);
    // Replies, send progress and the end of a stream device, alike for all three.
    void watch(QIODevice& device);
    void onOpened();
    void onReadable();
    void onWritten();
    void onLost(const std::string& why);
    // Runs `work` from a later pass of the event loop, unless the link was closed or opened anew meanwhile.
    void later(std::function<void()> work);
    void retire();

    QObject m_context; // ends the work posted for later with the link
    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<PipeWriter> m_pipe;
    EncoderAddress::Kind m_kind = EncoderAddress::Kind::Tcp;
    unsigned m_generation = 0; // one for each open and close
    bool m_open = false;
};

} // namespace tv::platform::qt
