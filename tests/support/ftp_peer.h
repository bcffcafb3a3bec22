#pragma once

#include "fake_network.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace tv::test {

// An FTP server on the fake network, line by line as a dialog server: it
// greets, takes USER, PASS, pwd, CWD, PASV, STOR, RNFR, RNTO and DELE with
// the usual replies, opens a passive data port, and stores what arrives
// there. As vsftpd, it makes the file when the STOR comes and keeps what
// arrived when a transfer fails. Any command's reply can be scripted
// instead, to play what a real server will not do on demand.
class ScriptedFtpServer final : public FakePeer {
public:
    static constexpr const char* kHost = "127.0.0.1";
    static constexpr int kPort = 21;
    static constexpr int kDataPort = 30001;

    explicit ScriptedFtpServer(FakeNetwork& network, std::string password = "secret");

    void accepted(FakeSocket& socket) override;
    void received(FakeSocket& socket, const std::string& bytes) override;
    TlsAnswer answerTls(FakeSocket& socket, const platform::TlsSettings& settings) override;

    // What the server sends on a new connection, one arrival per piece.
    std::vector<std::string> greeting{"220 Scripted FTP ready.\r\n"};
    // Replies for the next commands of a verb ("AUTH", "USER", "PASS", "PWD",
    // "CWD", "PASV", "STOR", "RNFR", "RNTO", "DELE"...), used one per command
    // before the usual reply: raw bytes, sent as one arrival; an empty text
    // sends nothing at all. A scripted STOR makes the file unless its reply
    // refuses it for good (5xx), and takes the data only when the reply ends
    // on a 1xx (or is none).
    std::map<std::string, std::deque<std::string>> scripted;
    // The 226 after a transfer; false: the server never confirms it.
    bool confirmsTransfers = true;
    // The data connection fails after this many bytes arrived (0: never).
    std::size_t dropDataAfter = 0;
    // The data connection takes no bytes in: the client's send never completes.
    bool stallsData = false;
    // The data side closes as the transfer opens, before taking any byte.
    bool closesData = false;
    // Milliseconds between the pieces the data connection takes in.
    int dataPieceIntervalMs = 1;
    // Explicit TLS as vsftpd runs it with ssl_enable: AUTH TLS, a login only
    // once the control connection is encrypted, PBSZ and PROT P, and data
    // connections that must be TLS, from after the transfer command's 150
    // (pyftpdlib drops one that speaks sooner), and resume the control
    // connection's session (a 522 otherwise). The handshakes go as these say.
    bool tls = false;
    TlsAnswer controlHandshake;
    TlsAnswer dataHandshake;
    // The server resumes no session (its cache lost it): every data connection is refused as one that did not.
    bool forgetsSessions = false;
    // The data side speaks plain whatever PROT P said: it takes the client's
    // TLS hello as the file's first bytes and never answers it; with
    // dataHandshake refusing, it ends the transfer there, the hello the whole file.
    bool plainData = false;
    static constexpr const char* kTlsHello = "\x16\x03\x01 TLS ClientHello";

    // Every command line received, in order, over all connections.
    std::vector<std::string> commands;
    // Files stored, by their full path ("/pages/now.htm").
    std::map<std::string, std::string> stored;
    int connections = 0;

    std::size_t count(const std::string& verb) const;
    // The bytes arrived on the data port, whether or not the file was stored.
    std::string dataReceived() const { return m_data.bytes; }

private:
    class DataPeer final : public FakePeer {
    public:
        explicit DataPeer(ScriptedFtpServer& server) : m_server(server) {}
        void accepted(FakeSocket& socket) override;
        void received(FakeSocket& socket, const std::string& bytes) override;
        void closedByClient(FakeSocket& socket) override;
        TlsAnswer answerTls(FakeSocket& socket, const platform::TlsSettings& settings) override;
        std::string bytes;
        FakeSocket* socket = nullptr; // the latest data connection

    private:
        ScriptedFtpServer& m_server;
    };

    void answer(FakeSocket& socket, const std::string& line);
    void reply(FakeSocket& socket, const std::string& bytes);
    // STOR answered with `reply`: the file it makes and the transfer it opens.
    void beginStore(const std::string& path, const std::string& reply);
    void transferEnded();

    FakeNetwork& m_network;
    std::string m_password;
    std::map<FakeSocket*, std::string> m_pending; // a partial command line per connection
    FakeSocket* m_control = nullptr;
    DataPeer m_data{*this};
    std::string m_cwd = "/";
    std::string m_storing;
    std::string m_renaming; // the file an RNFR named
};

} // namespace tv::test
