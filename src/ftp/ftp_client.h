#pragma once

#include "platform/services.h"
#include "shell/window_controls.h"
#include "shell/settings.h"
#include "shell/activity_log.h"
#include "shell/window_waits.h"
#include "shell/server_time_out.h"
#include "shell/web_protocol.h"
#include "platform/dialogs.h"
#include "ftp/ftp_reply.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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

// How the client protects its connections, as "WebProtocol" asks: "ftp"
// sends everything in the clear; "ftps" is explicit TLS (RFC 4217): the
// control connection turns to TLS before the login, and every data connection
// is TLS too, resuming the control connection's session.
enum class FtpSecurity { Plain, ExplicitTls };

// The station's web server over FTP, on two sockets of its own: the control
// connection and the passive data connection. Logs in, sends commands and
// waits for the replies that conclude them, opens the data connection the
// passive reply names.
class FtpClient final {
public:
    // The ErrorText of a wait that ended without its reply.
    static constexpr std::string_view kTimedOut = "Timed Out";

    // Takes the control connection's events, and installs the FTP settings'
    // boxes of the web tab.
    FtpClient(platform::DeviceFactory& devices, WindowControls& ui, Settings& settings, ActivityLog& log,
              WindowWaits& waits, const ServerTimeOut& timeOut, platform::Dialogs& dialogs);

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
    // 250, "DELE " 250. A refusal (4xx, 5xx) or the server closing the
    // connection fails it at once.
    bool SendFtpCommandAndWait(platform::TcpSocket& socket, const std::string& command, FtpConnection& conn);
    void ParsePasvReply(const std::string& text);
    bool CreateDataSocket(const std::string& addressList);

    platform::TcpSocket& controlSocket() { return *m_control; }
    platform::TcpSocket& dataSocket() { return *m_data; }
    TimeLimit timeLimit() const { return m_timeOut.fromNow(); }
    // The security of the connection opened last.
    FtpSecurity security() const { return m_security; }
    // RFC 4217 9: the data connection turns to TLS too, resuming the control
    // connection's session (servers refuse one that does not), its
    // certificate checked for the server's name. Only once the server has
    // answered the transfer command: one server handshakes only then, another
    // drops a data connection that speaks before it.
    void startDataTls();

    FtpConnection ControlConn;
    FtpConnection DataConn;
    // The code of the latest reply on the control connection (0: none had a code).
    int LastReplyCode = 0;
    // Replies of classes 2 to 5 on the control connection so far: each ends
    // what a command began (RFC 959 4.2), where a 1xx does not.
    std::uint64_t FinalReplies = 0;
    // The folder the control connection was last moved into; empty on a new connection.
    std::string CurrentRemoteDir;
    bool PasvReplySeen = false;

private:
    // Where the login stands: the command whose reply it waits for (RFC 959
    // 5.4; under TLS, RFC 4217 4, 8 and 9). Each step goes on only on the
    // reply it expects; Failed sends nothing more.
    enum class LoginStep {
        Greeting,
        AuthSent,
        Handshake,
        UserSent,
        PassSent,
        PbszSent,
        ProtSent,
        PwdSent,
        LoggedIn,
        Failed,
    };

    void installSettingBoxes();
    void handleReply(const FtpReply& reply);
    // A reply while the login runs; false for one its step does not take, for the caller to log.
    bool handleLoginReply(const FtpReply& reply);
    void sendLoginCommand(LoginStep next, const std::string& command);
    void sendUser();
    void onLoggedIn();
    void failLogin(const std::string& line, const std::string& why);
    void onControlEncrypted();
    // Why the login's wait ran out, for the log.
    std::string loginTimeOutLine() const;
    // Fills ControlConn from the settings; false, logged, when it cannot serve.
    bool readConnectionSettings();
    // Closes a socket and waits until it reads as closed, within the time-out.
    bool closeAndWait(platform::TcpSocket& socket, int passMs);

    void installControlEvents();
    void onControlClosed();
    void onControlError(const std::string& description);

    WindowControls& m_ui;
    Settings& m_settings;
    ActivityLog& m_log;
    WindowWaits& m_waits;
    const ServerTimeOut& m_timeOut;
    platform::Dialogs& m_dialogs;
    std::unique_ptr<platform::TcpSocket> m_control;
    std::unique_ptr<platform::TcpSocket> m_data;
    FtpReplyReader m_replies;
    LoginStep m_loginStep = LoginStep::Greeting;
    FtpSecurity m_security = FtpSecurity::Plain;
    std::string m_extraCaFile; // "ExtraCaFile": trusted beside the system's store
};

} // namespace tv
