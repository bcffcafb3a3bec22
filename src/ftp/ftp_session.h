#pragma once

#include "ftp/ftp_reply.h"
#include "platform/dialogs.h"
#include "platform/services.h"
#include "shell/activity_log.h"
#include "shell/server_time_out.h"
#include "shell/window_waits.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

inline constexpr std::int32_t kFtpPort = 21;

// How the session protects its connections: plain FTP sends everything in
// the clear; explicit TLS (RFC 4217) turns the control connection to TLS
// before the login, and every data connection is TLS too, resuming the
// control connection's session.
enum class FtpSecurity { Plain, ExplicitTls };

// The web server's FTP account.
struct FtpAccount {
    // The server as the operator wrote it: a host, or "host:port" (port 21 when none is given).
    std::string address;
    std::string user;
    std::string password;
    FtpSecurity security = FtpSecurity::Plain;
    // Trusted beside the system's store for the server's certificate ("ExtraCaFile").
    std::string extraCaFile;
};

// What storing a file came to.
enum class FtpStore {
    Stored,           // the server confirmed the whole file (226)
    Failed,           // told by failure(); the connection is not to be trusted
    Refused,          // the server refused the command for good (5xx) on a live connection
    NoDataConnection, // the passive reply named no address a connection could be made to
};

// The station's web server over FTP, on two sockets of its own: the control
// connection and the passive data connection. Logs in, sends each command
// and waits for the reply that concludes it, opens the data connection the
// passive reply names; under explicit TLS both connections are protected
// before anything of the account or a page goes out.
class FtpSession final {
public:
    // The failure() of a wait that ended without its reply.
    static constexpr std::string_view kTimedOut = "Timed Out";

    FtpSession(platform::DeviceFactory& devices, ActivityLog& log, WindowWaits& waits, const ServerTimeOut& timeOut,
               platform::Dialogs& dialogs);

    // Closes what was open and logs in afresh; false, told, when the account
    // cannot serve or the login failed (the connection is then closed).
    bool open(const FtpAccount& account);
    void close();
    // Closes both connections, letting events run until each reads as closed,
    // however long that takes: the program is ending.
    void closeForShutdown();
    bool isConnected() const;
    // Neither connected nor on the way: nothing was opened, or it was closed.
    bool isClosed() const;

    // CWD into `folder`, unless the connection is in it already.
    bool enterFolder(const std::string& folder);
    // A passive data connection, STOR `name`, the local file's bytes and
    // CR LF, and the server's 226.
    FtpStore store(const std::filesystem::path& localFile, const std::string& name);
    // RFC 959 4.1.3: RNFR names the file, RNTO the name it takes.
    FtpStore rename(const std::string& from, const std::string& to);
    // RFC 959 4.1.3: DELE removes the file.
    bool remove(const std::string& name);

    // Why the latest command failed: the server's refusal, kTimedOut, the
    // socket's error, or the server closing; empty while none did.
    const std::string& failure() const { return m_control.error; }
    // The failure was answered (a refusal the caller works around): the connection takes commands again.
    void forgiveFailure() { m_control.error.clear(); }
    // Why the latest store failed, its first cause: the refusal on the
    // control connection, else what went wrong with the data; empty while it did not.
    const std::string& storeFailure() const { return m_storeFailure; }
    // The server may hold a file of the name the latest store gave: it took
    // the STOR, or refused it only for want of a data connection (vsftpd
    // makes the file first).
    bool serverMayHoldFile() const { return m_serverMayHoldFile; }
    // The server's replies no longer follow the commands: one never came
    // (a late one would seem to answer the next command).
    bool outOfStep() const { return m_outOfStep || m_control.error == kTimedOut; }
    // The server of the connection opened last.
    const std::string& host() const { return m_control.host; }
    // "host:port user": the server and account the connection is for.
    std::string serverKey() const;

private:
    // One connection as the session keeps it.
    struct Connection {
        // Empty while the connection is healthy; once set, every command on it
        // fails at once until the connection is opened anew.
        std::string error;
        std::int32_t port = 0;
        std::string host;
        // The latest reply (control), or "Send Complete" once the data went out.
        std::string lastReply;
    };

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

    // Takes the account; false, logged, when it cannot serve.
    bool takeAccount(const FtpAccount& account);
    // Everything that arrived on the control connection in one arrival.
    void handleArrival(const std::string& arrived);
    bool connectAndLogIn();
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

    // Sends the command and CR LF; false, with a log line, for a command that
    // holds CR, LF or NUL, which is never sent.
    bool send(const std::string& command);
    // Sends the command and waits for the reply that concludes it: "CWD "
    // 250, "PASV" the passive reply, "STOR " 125 or 150, "RNFR " 350, "RNTO "
    // 250, "DELE " 250. A refusal (4xx, 5xx) or the server closing the
    // connection fails it at once.
    bool command(const std::string& command);
    void parsePasvReply(const std::string& text);
    bool connectData(const std::string& addressList);
    // After a command failed: Refused when the server refused it for good
    // (5xx, RFC 959 4.2) on a live connection, Failed otherwise.
    FtpStore refusedOrFailed() const;
    // Under TLS the page goes only over a data connection whose handshake is
    // done: never in the clear, and never to a server whose certificate failed.
    bool dataProtected();
    bool sendData(const std::string& bytes);
    bool awaitTransferReply();
    // Keeps the first reason the store failed, or the refusal that came before it.
    void failStore(const std::string& why);
    std::string dataConnectionFailure() const;
    TimeLimit timeLimit() const { return m_timeOut.fromNow(); }
    // Closes a socket and waits until it reads as closed, within the time-out.
    bool closeAndWait(platform::TcpSocket& socket, int passMs);

    void installControlEvents();
    void installDataEvents();
    void onControlClosed();
    void onControlError(const std::string& description);

    ActivityLog& m_log;
    WindowWaits& m_waits;
    const ServerTimeOut& m_timeOut;
    platform::Dialogs& m_dialogs;
    std::unique_ptr<platform::TcpSocket> m_controlSocket;
    std::unique_ptr<platform::TcpSocket> m_dataSocket;
    Connection m_control;
    Connection m_data;
    std::string m_user;
    std::string m_password;
    FtpSecurity m_security = FtpSecurity::Plain;
    std::string m_extraCaFile;
    FtpReplyReader m_replies;
    LoginStep m_loginStep = LoginStep::Greeting;
    // The code of the latest reply on the control connection (0: none had a code).
    int m_lastReplyCode = 0;
    // Replies of classes 2 to 5 on the control connection so far: each ends
    // what a command began (RFC 959 4.2), where a 1xx does not.
    std::uint64_t m_finalReplies = 0;
    // m_finalReplies before the STOR: any reply beyond it ends the transfer.
    std::uint64_t m_repliesBeforeStor = 0;
    // The folder the control connection was last moved into; empty on a new connection.
    std::string m_folder;
    bool m_pasvReplySeen = false;
    std::string m_storeFailure;
    bool m_serverMayHoldFile = false;
    bool m_outOfStep = false;
    // Why the data connection's TLS handshake failed; empty while it did not.
    std::string m_dataTlsFailure;
    // Runs while data is being sent: every byte that moves restarts it.
    std::optional<TimeLimit> m_sendLimit;
};

} // namespace tv
