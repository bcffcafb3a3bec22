#pragma once

#include "shell/window_context.h"
#include "ftp/ftp_reply.h"

#include <cstdint>
#include <string>

namespace tv {

// One FTP connection as the client keeps it.
struct FtpConnection {
    // Empty while the connection is healthy; once set, every command on it
    // fails at once until the connection is opened anew.
    std::string ErrorText;
    std::int32_t Port = 0;
    std::string Host;
    // The latest reply (control), or "Send Complete" once the data went out.
    std::string LastReply;
    std::string UserName;
    std::string Password;
    // Where the pages go: the folder part of "RemotePath", ending in "/".
    std::string RemoteDir;
};

// The station's web server over FTP, on two of the window's sockets: Winsock
// element 1 carries the control connection, WinsockData the passive data
// connection. Logs in, sends commands and waits for the replies that
// conclude them, opens the data connection the passive reply names.
class FtpClient final {
public:
    // Takes the control connection's events, and installs the FTP settings'
    // boxes of the web tab.
    explicit FtpClient(WindowContext& window);

    bool OpenFTPConnection();
    void CloseFtpConnection();
    bool ConnectFtp(FtpConnection& conn, platform::TcpSocket& socket);
    // Everything that arrived on the control connection in one arrival.
    void HandleFtpReply(const std::string& arrived);
    // Sends the command and CR LF; false, with a log line, for a command that
    // holds CR, LF or NUL, which is never sent.
    bool SendFtpCommand(platform::TcpSocket& socket, const std::string& command);
    // Sends the command and waits for the reply that concludes it: "CWD "
    // 250, "PASV" the passive reply, "STOR " 125 or 150, "RNFR " 350, "RNTO "
    // 250. A refusal (4xx, 5xx) or the server closing the connection fails it
    // at once.
    bool SendFtpCommandAndWait(platform::TcpSocket& socket, const std::string& command, FtpConnection& conn);
    void ParsePasvReply(const std::string& text);
    bool CreateDataSocket(const std::string& addressList);

    platform::TcpSocket& controlSocket() { return *m_window.Winsock[1]; }
    platform::TcpSocket& dataSocket() { return *m_window.WinsockData; }
    TimeLimit timeLimit() const { return m_window.serverTimeOut.fromNow(); }

    FtpConnection ControlConn;
    FtpConnection DataConn;
    // The code of the latest reply on the control connection (0: none had a code).
    int LastReplyCode = 0;
    // The folder the control connection was last moved into; empty on a new connection.
    std::string CurrentRemoteDir;
    bool PasvReplySeen = false;

private:
    void installSettingBoxes();
    void handleReply(const FtpReply& reply);
    // Fills ControlConn from the settings; false, logged, when it cannot serve.
    bool readConnectionSettings();
    // Closes a socket and waits until it reads as closed, within the time-out.
    bool closeAndWait(platform::TcpSocket& socket, int passMs);

    void installControlEvents();
    void onControlClosed();
    void onControlError(const std::string& description);

    WindowContext& m_window;
    FtpReplyReader m_replies;
    // USER went out on this connection: a server may greet more than once.
    bool m_loginSent = false;
};

} // namespace tv
