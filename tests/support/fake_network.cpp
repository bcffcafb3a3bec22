#include "fake_network.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace tv::test {

FakePeer* FakeNetwork::peerAt(const std::string& host, int port) const
{
    const auto it = m_peers.find(key(host, port));
    return it == m_peers.end() ? nullptr : it->second;
}

FakeSocket& FakeNetwork::lastConnectedTo(int port) const
{
    const auto found = std::find_if(sockets.rbegin(), sockets.rend(),
                                    [port](const FakeSocket* socket) { return socket->remotePort() == port; });
    if (found == sockets.rend())
        throw std::logic_error("no socket connected to port " + std::to_string(port));
    return **found;
}

int FakeNetwork::connectsTo(int port) const
{
    int connects = 0;
    for (const FakeSocket* socket : sockets)
        connects += socket->remotePort() == port ? socket->connects : 0;
    return connects;
}

FakeSocket::FakeSocket(FakeEventLoop& loop, FakeNetwork& network) : m_loop(loop), m_network(network)
{
    m_network.sockets.push_back(this);
}

FakeSocket::~FakeSocket()
{
    for (FakeEventLoop::Handle handle : m_scheduled)
        m_loop.cancel(handle);
    auto& all = m_network.sockets;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void FakeSocket::schedule(std::function<void()> work, int delayMs)
{
    const unsigned generation = m_generation;
    m_scheduled.push_back(m_loop.post(
        [this, generation, work = std::move(work)] {
            if (generation == m_generation)
                work();
        },
        delayMs));
}

void FakeSocket::connect(const std::string& host, int port)
{
    if (port < 1 || port > 65535)
        throw platform::SocketRefusal(380, "Invalid property value");
    ++connects;
    m_host = host;
    m_port = port;
    m_inbox.clear();
    forgetTls();
    m_state = platform::SocketConnecting;
    m_peer = m_network.peerAt(host, port);
    if (!m_peer) {
        peerError(10061, "Connection is forcefully rejected");
        return;
    }
    schedule(
        [this] {
            m_state = platform::SocketConnected;
            if (events().connected)
                events().connected();
            if (m_peer)
                m_peer->accepted(*this);
        },
        1);
}

void FakeSocket::send(const std::string& bytes)
{
    sent += bytes;
    if (m_tlsStarted && !m_encrypted) {
        m_heldForHandshake += bytes;
        return;
    }
    if (!m_encrypted)
        sentInClear += bytes;
    transmit(bytes);
}

void FakeSocket::transmit(const std::string& bytes)
{
    if (m_state != platform::SocketConnected || !m_peer || bytes.empty())
        return;
    FakePeer* peer = m_peer;
    schedule([this, peer, bytes] { peer->received(*this, bytes); }, 1);
    if (!peerReads)
        return;
    // The bytes leave a piece at a time, as a real socket reports them.
    int delay = pieceIntervalMs;
    for (std::size_t at = 0; at < bytes.size(); at += kSendPieceBytes, delay += pieceIntervalMs) {
        const std::size_t piece = std::min(kSendPieceBytes, bytes.size() - at);
        const std::size_t remaining = bytes.size() - at - piece;
        schedule(
            [this, piece, remaining] {
                if (events().sendProgress)
                    events().sendProgress(piece, remaining);
                if (remaining == 0 && events().sendComplete)
                    events().sendComplete();
            },
            delay);
    }
}

std::string FakeSocket::read()
{
    std::string out;
    out.swap(m_inbox);
    return out;
}

void FakeSocket::startTls(const platform::TlsSettings& settings)
{
    tlsStarts.push_back(settings);
    if (m_state != platform::SocketConnected || m_tlsStarted) {
        schedule(
            [this] {
                m_state = platform::SocketError;
                if (events().tlsFailed)
                    events().tlsFailed("TLS can start only once, on a connected socket");
            },
            1);
        return;
    }
    m_tlsStarted = true;
    schedule([this, settings] { answerTls(settings); }, 1);
}

void FakeSocket::answerTls(const platform::TlsSettings& settings)
{
    const FakePeer::TlsAnswer answer = m_peer ? m_peer->answerTls(*this, settings) : FakePeer::TlsAnswer{};
    switch (answer.kind) {
    case FakePeer::TlsAnswer::Kind::Accept:
        m_encrypted = true;
        m_session = settings.resumeSession.empty() ? "session " + std::to_string(++m_network.tlsSessions)
                                                   : settings.resumeSession;
        if (events().encrypted)
            events().encrypted();
        transmit(std::exchange(m_heldForHandshake, {}));
        break;
    case FakePeer::TlsAnswer::Kind::Refuse:
        m_state = platform::SocketError;
        m_heldForHandshake.clear();
        if (events().tlsFailed)
            events().tlsFailed(answer.why);
        break;
    case FakePeer::TlsAnswer::Kind::Ignore:
        break;
    }
}

void FakeSocket::forgetTls()
{
    m_tlsStarted = false;
    m_encrypted = false;
    m_session.clear();
    m_heldForHandshake.clear();
}

void FakeSocket::close()
{
    ++m_generation;
    m_state = platform::SocketClosed;
    forgetTls();
    if (FakePeer* peer = std::exchange(m_peer, nullptr)) {
        // The peer hears of it a moment later, as a FIN arrives.
        m_scheduled.push_back(m_loop.post([this, peer] { peer->closedByClient(*this); }, 1));
    }
}

void FakeSocket::peerSend(const std::string& bytes, int delayMs)
{
    schedule(
        [this, bytes] {
            m_inbox += bytes;
            if (events().dataArrival)
                events().dataArrival(bytes.size());
        },
        delayMs);
}

void FakeSocket::peerClose(int delayMs)
{
    schedule(
        [this] {
            m_state = platform::SocketClosing;
            if (events().closedByPeer)
                events().closedByPeer();
        },
        delayMs);
}

void FakeSocket::peerError(int number, const std::string& description, int delayMs)
{
    schedule(
        [this, number, description] {
            m_state = platform::SocketError;
            if (events().error)
                events().error(number, description);
        },
        delayMs);
}

void ScriptedPeer::accepted(FakeSocket& socket)
{
    requests.emplace_back();
    Exchange exchange;
    if (script.empty()) {
        exchange.chunks.clear();
    } else {
        exchange = script.front();
        script.pop_front();
    }
    m_current[&socket] = exchange;
}

void ScriptedPeer::received(FakeSocket& socket, const std::string& bytes)
{
    if (!requests.empty())
        requests.back() += bytes;
    const auto it = m_current.find(&socket);
    if (it == m_current.end())
        return;
    const Exchange exchange = it->second;
    m_current.erase(it);
    if (exchange.kind == Exchange::Kind::Silent)
        return;
    int at = exchange.delayMs;
    for (const std::string& chunk : exchange.chunks)
        socket.peerSend(chunk, at++);
    if (exchange.closeAfter)
        socket.peerClose(at);
}

} // namespace tv::test
