#include "ftp_peer.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace tv::test {
namespace {

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The first character of a reply's last line.
char lastLineStart(const std::string& reply)
{
    const std::size_t end = reply.find_last_not_of("\r\n");
    const std::size_t lineBreak = end == std::string::npos ? std::string::npos : reply.rfind('\n', end);
    return reply[lineBreak == std::string::npos ? 0 : lineBreak + 1];
}

} // namespace

ScriptedFtpServer::ScriptedFtpServer(FakeNetwork& network, std::string password)
    : m_network(network), m_password(std::move(password))
{
    m_network.listen(kHost, kPort, *this);
    m_network.listen(kHost, kDataPort, m_data);
}

std::size_t ScriptedFtpServer::count(const std::string& verb) const
{
    return static_cast<std::size_t>(std::count_if(commands.begin(), commands.end(), [&verb](const std::string& line) {
        return upper(line.substr(0, line.find(' '))) == verb;
    }));
}

void ScriptedFtpServer::accepted(FakeSocket& socket)
{
    ++connections;
    m_control = &socket;
    m_pending[&socket].clear();
    m_cwd.assign(1, '/');
    int delay = 1;
    for (const std::string& piece : greeting)
        socket.peerSend(piece, delay++);
}

void ScriptedFtpServer::received(FakeSocket& socket, const std::string& bytes)
{
    std::string& pending = m_pending[&socket];
    pending += bytes;
    for (std::size_t end = pending.find("\r\n"); end != std::string::npos; end = pending.find("\r\n")) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 2);
        commands.push_back(line);
        answer(socket, line);
    }
}

void ScriptedFtpServer::reply(FakeSocket& socket, const std::string& bytes)
{
    if (!bytes.empty())
        socket.peerSend(bytes);
}

void ScriptedFtpServer::answer(FakeSocket& socket, const std::string& line)
{
    const std::size_t blank = line.find(' ');
    const std::string verb = upper(line.substr(0, blank));
    const std::string argument = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    if (auto script = scripted.find(verb); script != scripted.end() && !script->second.empty()) {
        const std::string bytes = script->second.front();
        script->second.pop_front();
        if (verb == "STOR")
            beginStore(m_cwd + argument, bytes);
        reply(socket, bytes);
        return;
    }
    if (tls && !socket.isEncrypted() && verb != "AUTH") {
        reply(socket, "530 Non-anonymous sessions must use encryption.\r\n");
    } else if (verb == "AUTH") {
        reply(socket, tls && upper(argument) == "TLS" ? "234 Proceed with negotiation.\r\n"
                                                       : "500 Unknown command.\r\n");
    } else if (verb == "PBSZ") {
        reply(socket, "200 PBSZ set to 0.\r\n");
    } else if (verb == "PROT") {
        reply(socket, "200 PROT now Private.\r\n");
    } else if (verb == "USER") {
        reply(socket, "331 Please specify the password.\r\n");
    } else if (verb == "PASS") {
        reply(socket, argument == m_password ? "230 Login successful.\r\n" : "530 Login incorrect.\r\n");
    } else if (verb == "PWD") {
        reply(socket, "257 \"" + m_cwd + "\" is the current directory\r\n");
    } else if (verb == "CWD") {
        m_cwd = argument.empty() || argument.back() != '/' ? argument + "/" : argument;
        reply(socket, "250 Directory successfully changed.\r\n");
    } else if (verb == "PASV") {
        reply(socket, "227 Entering Passive Mode (127,0,0,1," + std::to_string(kDataPort / 256) + "," +
                          std::to_string(kDataPort % 256) + ").\r\n");
    } else if (verb == "STOR") {
        const std::string ready = "150 Ok to send data.\r\n";
        beginStore(m_cwd + argument, ready);
        reply(socket, ready);
    } else if (verb == "RNFR") {
        m_renaming = stored.count(m_cwd + argument) != 0 ? m_cwd + argument : std::string();
        reply(socket, m_renaming.empty() ? "550 RNFR command failed.\r\n" : "350 Ready for RNTO.\r\n");
    } else if (verb == "RNTO") {
        if (m_renaming.empty()) {
            reply(socket, "503 RNFR required first.\r\n");
            return;
        }
        stored[m_cwd + argument] = stored[m_renaming];
        stored.erase(std::exchange(m_renaming, std::string()));
        reply(socket, "250 Rename successful.\r\n");
    } else if (verb == "DELE") {
        reply(socket, stored.erase(m_cwd + argument) != 0 ? "250 Delete operation successful.\r\n"
                                                          : "550 Delete operation failed.\r\n");
    } else {
        reply(socket, "500 Unknown command.\r\n");
    }
}

FakePeer::TlsAnswer ScriptedFtpServer::answerTls(FakeSocket&, const platform::TlsSettings&)
{
    return controlHandshake;
}

void ScriptedFtpServer::beginStore(const std::string& path, const std::string& reply)
{
    if (reply.empty() || reply[0] != '5')
        stored.try_emplace(path);
    m_storing = reply.empty() || lastLineStart(reply) == '1' ? path : std::string();
    m_data.bytes.clear();
    if (closesData && !m_storing.empty() && m_data.socket)
        m_data.socket->peerClose(0);
}

void ScriptedFtpServer::transferEnded()
{
    if (m_storing.empty())
        return;
    stored[m_storing] = m_data.bytes;
    m_storing.clear();
    if (confirmsTransfers && m_control)
        reply(*m_control, "226 Transfer complete.\r\n");
}

void ScriptedFtpServer::DataPeer::accepted(FakeSocket& socket)
{
    this->socket = &socket;
    bytes.clear();
    // A peer that stalls or fails mid-transfer never takes the bytes in.
    socket.peerReads = m_server.dropDataAfter == 0 && !m_server.stallsData;
    socket.pieceIntervalMs = m_server.dataPieceIntervalMs;
}

void ScriptedFtpServer::DataPeer::received(FakeSocket& socket, const std::string& arrived)
{
    bytes += arrived;
    if (m_server.dropDataAfter != 0 && bytes.size() >= m_server.dropDataAfter) {
        socket.peerError(10054, "Connection reset by peer");
        if (!m_server.m_storing.empty())
            m_server.stored[std::exchange(m_server.m_storing, std::string())] = bytes;
        if (m_server.m_control)
            m_server.reply(*m_server.m_control, "426 Failure writing network stream.\r\n");
    }
}

void ScriptedFtpServer::DataPeer::closedByClient(FakeSocket&)
{
    m_server.transferEnded();
}

FakePeer::TlsAnswer ScriptedFtpServer::DataPeer::answerTls(FakeSocket&, const platform::TlsSettings& settings)
{
    if (m_server.plainData) {
        bytes += kTlsHello;
        if (m_server.dataHandshake.kind != TlsAnswer::Kind::Refuse)
            return {TlsAnswer::Kind::Ignore, ""};
        m_server.transferEnded();
        return m_server.dataHandshake;
    }
    if (m_server.dataHandshake.kind != TlsAnswer::Kind::Accept)
        return m_server.dataHandshake;
    const TlsAnswer cut{TlsAnswer::Kind::Refuse, "the server closed the connection during the TLS handshake"};
    if (m_server.m_storing.empty() || !m_server.m_control)
        return cut;
    if (m_server.forgetsSessions || settings.resumeSession != m_server.m_control->tlsSession()) {
        m_server.m_storing.clear();
        m_server.reply(*m_server.m_control, "522 SSL connection failed: session reuse required\r\n");
        return cut;
    }
    return {};
}

} // namespace tv::test
