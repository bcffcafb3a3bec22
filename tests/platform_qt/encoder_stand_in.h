#pragma once

#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <string>
#include <vector>

namespace tv::test {

// An RDS encoder on a loopback TCP port: it records every command line and
// answers each as told, or reads nothing at all (its window fills up).
class TcpEncoderStandIn final {
public:
    enum class Answer { Ok, No, Nothing };

    explicit TcpEncoderStandIn(Answer answer, bool reads = true);
    int port() const { return m_server.serverPort(); }
    // Command lines taken, without their ends, in order.
    const std::vector<std::string>& commands() const { return m_commands; }
    int connections() const { return m_connections; }

private:
    void take(QTcpSocket& socket);

    QTcpServer m_server;
    Answer m_answer;
    bool m_reads;
    std::vector<std::string> m_commands;
    int m_connections = 0;
};

// An RDS encoder taking datagrams on a loopback UDP port.
class UdpEncoderStandIn final {
public:
    UdpEncoderStandIn();
    int port() const { return m_socket.localPort(); }
    const std::vector<std::string>& datagrams() const { return m_datagrams; }

private:
    QUdpSocket m_socket;
    std::vector<std::string> m_datagrams;
};

} // namespace tv::test
