#include "ftp/ftp_session.h"

#include "net/server_address.h"
#include "shell/failure.h"
#include "shell/files.h"
#include "shell/text.h"

#include <exception>

namespace tv {
namespace {

constexpr const char* kClosedByServer = "Connection closed by the server";

// Pass lengths of the waits, in milliseconds.
constexpr int kCommandPassMs = 3;
constexpr int kClosePassMs = 5;
constexpr int kConnectPassMs = 10;
constexpr int kLoginPassMs = 20;
constexpr int kDataClosePassMs = 100;
constexpr int kSendPassMs = 10;
constexpr int kFinalReplyPassMs = 5;
constexpr int kShutdownPassMs = 50;

constexpr const char* kSendComplete = "Send Complete";

bool holdsLineBreak(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string firstWord(const std::string& command)
{
    return command.substr(0, command.find(' '));
}

// RFC 959 5.4: the reply that ends the wait on each command; PASV is
// concluded by its address, not by a code.
bool concludes(const std::string& command, const std::string& reply)
{
    const auto is = [&reply](const char* code) { return text::startsWithIgnoreCase(reply, code); };
    if (text::startsWithIgnoreCase(command, "CWD"))
        return is("250");
    if (text::startsWithIgnoreCase(command, "STOR"))
        return is("150") || is("125");
    if (text::startsWithIgnoreCase(command, "RNFR"))
        return is("350");
    if (text::startsWithIgnoreCase(command, "RNTO") || text::startsWithIgnoreCase(command, "DELE"))
        return is("250");
    return false;
}

} // namespace

FtpSession::FtpSession(platform::DeviceFactory& devices, ActivityLog& log, WindowWaits& waits,
                       const ServerTimeOut& timeOut, platform::Dialogs& dialogs)
    : m_log(log)
    , m_waits(waits)
    , m_timeOut(timeOut)
    , m_dialogs(dialogs)
    , m_controlSocket(devices.createSocket())
    , m_dataSocket(devices.createSocket())
{
    installControlEvents();
    installDataEvents();
}

void FtpSession::installControlEvents()
{
    platform::TcpSocket::Events events;
    events.connected = [this] {
        m_log.LogActivity("FTP Connection established to: " + m_controlSocket->remoteHost());
        m_log.LogActivity("Waiting for welcome message...");
    };
    events.dataArrival = [this](std::size_t) { handleArrival(m_controlSocket->read()); };
    events.closedByPeer = [this] {
        m_controlSocket->close();
        onControlClosed();
    };
    events.error = [this](int, const std::string& description) { onControlError(description); };
    events.encrypted = [this] { onControlEncrypted(); };
    events.tlsFailed = [this](const std::string& description) {
        failLogin("FTP TLS with " + m_control.host + " failed: " + description, description);
    };
    m_controlSocket->setEvents(std::move(events));
}

void FtpSession::installDataEvents()
{
    platform::TcpSocket::Events events;
    events.connected = [this] { m_log.LogActivity("FTP Data connection made"); };
    events.dataArrival = [this](std::size_t) { m_dataSocket->read(); };
    events.error = [this](int, const std::string& description) { m_data.error = description; };
    events.tlsFailed = [this](const std::string& description) {
        m_data.error = description;
        m_dataTlsFailure = description;
    };
    events.sendProgress = [this](std::size_t sent, std::size_t remaining) {
        if (m_sendLimit)
            m_sendLimit->restart();
        m_log.LogActivity("Uploaded " + std::to_string(sent) + " bytes, with " + std::to_string(remaining) +
                          " bytes left, to: " + m_control.host);
    };
    events.sendComplete = [this] {
        m_data.lastReply = kSendComplete;
        m_log.LogActivity("Data Sent Successfully to: " + m_control.host);
    };
    m_dataSocket->setEvents(std::move(events));
}

bool FtpSession::open(const FtpAccount& account)
{
    try {
        // The data socket is closed too: one left over from a failed upload
        // would otherwise hold this wait to its time-out.
        if (!closeAndWait(*m_controlSocket, kClosePassMs) || !closeAndWait(*m_dataSocket, kClosePassMs))
            m_log.LogActivity("**UNABLE TO FIRST CLEAR SOCKET IN OPENFTPCONNECTION**");
        m_control.error.clear();
        if (!takeAccount(account))
            return false;
        if (!connectAndLogIn()) {
            m_log.LogActivity("Failed to open FTP: " + m_control.host);
            // Nothing more goes out on a connection whose login failed, and no later run takes it as kept.
            close();
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        const auto* failure = dynamic_cast<const Failure*>(&error);
        const std::string title = failure ? std::to_string(failure->number()) + failure->description() : error.what();
        m_dialogs.message({"Error in OpenFTPConnection!", title, platform::Buttons::Ok, platform::Icon::Critical});
        return false;
    }
}

bool FtpSession::takeAccount(const FtpAccount& account)
{
    m_user = account.user;
    m_password = account.password;
    m_control.lastReply.clear();
    m_security = account.security;
    m_extraCaFile = account.extraCaFile;
    try {
        HostAndPort server = parseHostAndPort(account.address, kFtpPort);
        m_control.host = std::move(server.host);
        m_control.port = server.port;
    } catch (const Failure& failure) {
        m_log.LogActivity("Unable to open FTP Connection to " + account.address + ": " + failure.description());
        return false;
    }
    if (m_control.host.empty()) {
        m_log.LogActivity("Unable to open FTP Connection, no Remote Host!");
        return false;
    }
    if (m_password.empty()) {
        m_log.LogActivity("Unable To open FTP, no password!");
        return false;
    }
    // A line break would let the text end the command early and add another.
    if (holdsLineBreak(m_user) || holdsLineBreak(m_password)) {
        m_log.LogActivity("Unable To open FTP, the user name or the password holds a line break!");
        return false;
    }
    return true;
}

bool FtpSession::connectAndLogIn()
{
    Connection& conn = m_control;
    if (conn.port == 0)
        conn.port = kFtpPort;
    try {
        closeAndWait(*m_controlSocket, kConnectPassMs);
        m_folder.clear();
        m_replies.clear();
        m_loginStep = LoginStep::Greeting;
        m_log.LogActivity("Connecting to FTP: " + conn.host + " (Port " + std::to_string(conn.port) + ")");
        try {
            m_controlSocket->connect(conn.host, conn.port);
        } catch (const platform::SocketRefusal& refusal) {
            throw Failure(refusal.number(), refusal.what());
        }
        // The login runs as a chain of replies (see handleLoginReply); the
        // answer to "pwd" ends it.
        const bool ended = m_waits.until(
            [this, &conn] { return m_loginStep == LoginStep::LoggedIn || !conn.error.empty(); }, kLoginPassMs,
            timeLimit());
        if (!ended && !m_waits.Quitting) {
            conn.error = kTimedOut;
            m_log.LogActivity(loginTimeOutLine());
        }
    } catch (const std::exception& error) {
        conn.error = error.what();
    }
    return conn.error.empty();
}

void FtpSession::handleArrival(const std::string& arrived)
{
    // RFC 959 4.2: a reply may come in pieces or several in one arrival; only
    // a whole reply moves the exchange on, and each exactly once.
    m_replies.feed(arrived);
    while (const std::optional<FtpReply> reply = m_replies.nextJoiningStrayLines())
        handleReply(*reply);
}

void FtpSession::handleReply(const FtpReply& reply)
{
    if (reply.code == 0)
        m_log.LogActivity("FTP Server response: " + reply.text);
    m_control.lastReply = reply.text;
    m_lastReplyCode = reply.code;
    if (reply.code >= 200 && reply.code <= 599)
        ++m_finalReplies;
    // A refusal of what is being waited for ends that wait at once.
    if (isRefusal(reply.code) && m_control.error.empty())
        m_control.error = reply.text;
    if (m_loginStep != LoginStep::LoggedIn) {
        if (!handleLoginReply(reply))
            m_log.LogActivity(reply.text);
        return;
    }

    switch (reply.code) {
    case 257:
    case 250:
    case 350: // the RNFR wait reads it
        break;
    case 227:
        m_pasvReplySeen = true;
        parsePasvReply(reply.text);
        break;
    default:
        m_log.LogActivity(reply.text);
        break;
    }
}

bool FtpSession::handleLoginReply(const FtpReply& reply)
{
    const std::string& host = m_control.host;
    switch (m_loginStep) {
    case LoginStep::Greeting:
        if (reply.code != 220)
            break;
        if (m_security == FtpSecurity::Plain) {
            sendUser();
            return true;
        }
        // RFC 4217 4: the client asks for TLS before anything of the account goes out.
        m_log.LogActivity("FTP Connected. Asking for TLS...");
        sendLoginCommand(LoginStep::AuthSent, "AUTH TLS");
        return true;
    case LoginStep::AuthSent:
        // RFC 4217 4: only 234 lets the handshake begin; any other answer
        // refuses TLS, and the login ends there rather than go on in the clear.
        if (reply.code == 234) {
            m_loginStep = LoginStep::Handshake;
            m_controlSocket->startTls({host, m_extraCaFile, {}});
        } else {
            failLogin("FTP server " + host + " refused TLS: " + reply.text, reply.text);
        }
        return true;
    case LoginStep::Handshake:
        // The connection speaks TLS now: a reply in the clear is not the server's to send.
        break;
    case LoginStep::UserSent:
        if (reply.code == 331) {
            m_log.LogActivity("FTP asking for password");
            sendLoginCommand(LoginStep::PassSent, "PASS " + m_password);
            m_log.LogActivity("Sending FTP Pass =*******");
            return true;
        }
        [[fallthrough]]; // a server may log in on USER alone
    case LoginStep::PassSent:
        if (reply.code != 230)
            break;
        onLoggedIn();
        return true;
    case LoginStep::PbszSent:
    case LoginStep::ProtSent:
        // RFC 4217 8-9: each is granted by 200; any other answer leaves the
        // data connections unprotected, so the login ends.
        if (reply.code != 200)
            failLogin("FTP server " + host + " refused to protect the data connections: " + reply.text, reply.text);
        else if (m_loginStep == LoginStep::PbszSent)
            sendLoginCommand(LoginStep::ProtSent, "PROT P");
        else
            sendLoginCommand(LoginStep::PwdSent, "pwd");
        return true;
    case LoginStep::PwdSent:
        if (reply.code != 257)
            break;
        m_loginStep = LoginStep::LoggedIn;
        return true;
    case LoginStep::LoggedIn:
    case LoginStep::Failed:
        break;
    }
    if (isRefusal(reply.code))
        m_loginStep = LoginStep::Failed;
    return false;
}

void FtpSession::sendLoginCommand(LoginStep next, const std::string& command)
{
    m_loginStep = next;
    send(command);
}

void FtpSession::sendUser()
{
    m_log.LogActivity("FTP Connected. Authenticating..." + m_user);
    sendLoginCommand(LoginStep::UserSent, "USER " + m_user);
}

void FtpSession::onLoggedIn()
{
    m_log.LogActivity("FTP Login Successful.");
    if (m_security == FtpSecurity::Plain)
        sendLoginCommand(LoginStep::PwdSent, "pwd");
    else // RFC 4217 8-9: a buffer size of 0 (TLS has its own records), then private data connections.
        sendLoginCommand(LoginStep::PbszSent, "PBSZ 0");
}

void FtpSession::failLogin(const std::string& line, const std::string& why)
{
    m_loginStep = LoginStep::Failed;
    m_log.LogActivity(line);
    m_control.error = why;
}

void FtpSession::onControlEncrypted()
{
    if (m_loginStep != LoginStep::Handshake)
        return;
    m_log.LogActivity("FTP TLS established with " + m_control.host);
    sendUser();
}

std::string FtpSession::loginTimeOutLine() const
{
    const std::string& host = m_control.host;
    const auto unanswered = [&host](const std::string& command) {
        return "FTP server " + host + " did not answer " + command + " within the server time-out";
    };
    switch (m_loginStep) {
    case LoginStep::Greeting:
        return "FTP server " + host + " did not greet within the server time-out";
    case LoginStep::AuthSent:
        return unanswered("AUTH TLS");
    case LoginStep::Handshake:
        return "FTP TLS with " + host + " did not complete within the server time-out";
    case LoginStep::UserSent:
        return unanswered("USER");
    case LoginStep::PassSent:
        return unanswered("PASS");
    case LoginStep::PbszSent:
        return unanswered("PBSZ 0");
    case LoginStep::ProtSent:
        return unanswered("PROT P");
    case LoginStep::PwdSent:
    case LoginStep::LoggedIn: // these two end the wait before any time-out
    case LoginStep::Failed:
        break;
    }
    return unanswered("PWD");
}

bool FtpSession::send(const std::string& command)
{
    if (holdsLineBreak(command)) {
        m_log.LogActivity("**FTP " + firstWord(command) + " NOT SENT: it holds a line break**");
        return false;
    }
    m_controlSocket->send(command + "\r\n");
    return true;
}

bool FtpSession::command(const std::string& command)
{
    Connection& conn = m_control;
    // A connection that failed takes no further command.
    if (m_controlSocket->state() != platform::SocketConnected || !conn.error.empty())
        return false;
    conn.lastReply.clear();
    const bool pasv = text::equalsIgnoreCase(command, "PASV");
    if (pasv)
        m_pasvReplySeen = false;
    if (!send(command)) {
        conn.error = firstWord(command) + " not sent";
        return false;
    }
    const auto concluded = [&] { return pasv ? m_pasvReplySeen : concludes(command, conn.lastReply); };
    const bool ended =
        m_waits.until([&] { return concluded() || !conn.error.empty(); }, kCommandPassMs, timeLimit());
    if (!ended && !m_waits.Quitting)
        conn.error = kTimedOut;
    return conn.error.empty();
}

void FtpSession::onControlError(const std::string& description)
{
    m_log.LogActivity("Error Connecting to: " + m_control.host);
    m_control.error = description;
    m_log.LogActivity(description);
}

void FtpSession::onControlClosed()
{
    m_log.LogActivity("Connection with " + m_control.host + " closed.");
    // Nothing more can arrive: whatever waits on the connection ends now.
    if (m_control.error.empty())
        m_control.error = kClosedByServer;
}

void FtpSession::parsePasvReply(const std::string& text)
{
    try {
        const std::optional<std::string_view> addressList = pasvAddressList(text);
        m_control.lastReply.clear();
        if (addressList)
            connectData(std::string(*addressList));
    } catch (const std::exception& error) {
        m_log.LogActivity(std::string("**ERROR INIT DATA SOCK ") + error.what());
    }
}

bool FtpSession::connectData(const std::string& addressList)
{
    try {
        if (addressList.find(',') == std::string::npos)
            return false;
        const std::optional<PasvAddress> address = parsePasvAddress(addressList);
        if (!address) {
            m_log.LogActivity("**ERROR INIT DATA SOCK the passive address is no address: " + addressList);
            return false;
        }
        // The data connection goes to the server already connected, whatever
        // address the reply names: a server must not send the client to another
        // host, and one behind NAT names an address nobody can reach.
        std::string host = m_controlSocket->peerAddress();
        if (host.empty())
            host = address->host;
        m_data.error.clear();
        m_data.lastReply.clear();
        m_data.host = host;
        m_data.port = address->port;
        m_log.LogActivity("Creating Data Socket: " + host + ":" + std::to_string(address->port));

        platform::TcpSocket& data = *m_dataSocket;
        closeAndWait(data, kDataClosePassMs);
        data.connect(host, address->port);
        const bool ended =
            m_waits.until([&] { return data.state() == platform::SocketConnected || !m_data.error.empty(); },
                          kConnectPassMs, timeLimit());
        if (!ended && !m_waits.Quitting)
            m_data.error = kTimedOut;
        if (!m_data.error.empty()) {
            m_log.LogActivity("DataSocket Failed to Connect! " + m_data.error);
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        m_log.LogActivity(std::string("Error Creating Data Socket! ") + error.what());
        return false;
    }
}

bool FtpSession::isConnected() const
{
    return m_controlSocket->state() == platform::SocketConnected;
}

bool FtpSession::isClosed() const
{
    return m_controlSocket->state() == platform::SocketClosed;
}

// A folder that cannot be entered ends the upload: nothing is stored in
// another one.
bool FtpSession::enterFolder(const std::string& folder)
{
    if (text::equalsIgnoreCase(folder, m_folder))
        return true;
    if (!command("CWD " + folder))
        return false;
    m_folder = folder;
    return true;
}

FtpStore FtpSession::store(const std::filesystem::path& localFile, const std::string& name)
{
    m_storeFailure.clear();
    m_outOfStep = false;
    m_serverMayHoldFile = false;
    if (!command("PASV"))
        return FtpStore::Failed;
    if (m_dataSocket->state() != platform::SocketConnected)
        return FtpStore::NoDataConnection;
    const std::string text = GetFileText(localFile);
    if (text.empty()) {
        m_log.LogActivity(localFile.string() + " has ZERO length!");
        return FtpStore::Failed;
    }
    m_control.lastReply.clear();
    m_repliesBeforeStor = m_finalReplies;
    if (!command("STOR " + name)) {
        m_serverMayHoldFile = m_lastReplyCode == 425 || m_lastReplyCode == 426;
        return refusedOrFailed();
    }
    if (!text::startsWithIgnoreCase(m_control.lastReply, "125") &&
        !text::startsWithIgnoreCase(m_control.lastReply, "150"))
        return FtpStore::Failed;
    m_serverMayHoldFile = true;
    const bool sent = dataProtected() && sendData(text + "\r\n");
    // Awaited even when the page did not go: it keeps the connection in step.
    const bool confirmed = awaitTransferReply();
    return sent && confirmed ? FtpStore::Stored : FtpStore::Failed;
}

FtpStore FtpSession::rename(const std::string& from, const std::string& to)
{
    if (!command("RNFR " + from) || !command("RNTO " + to))
        return refusedOrFailed();
    return FtpStore::Stored;
}

bool FtpSession::remove(const std::string& name)
{
    return command("DELE " + name);
}

// Only a permanent refusal on a live connection says the server does not do
// it; a transient one (4xx: a full disk, a busy file) is a failure.
FtpStore FtpSession::refusedOrFailed() const
{
    const Connection& conn = m_control;
    const bool permanent = m_lastReplyCode >= 500 && m_lastReplyCode <= 599;
    const bool refused = permanent && !conn.error.empty() && conn.error == conn.lastReply;
    return refused && isConnected() ? FtpStore::Refused : FtpStore::Failed;
}

// RFC 4217 9: the data connection turns to TLS too, resuming the control
// connection's session (servers refuse one that does not), its certificate
// checked for the server's name. Only once the server has answered the
// transfer command: one server handshakes only then, another drops a data
// connection that speaks before it.
bool FtpSession::dataProtected()
{
    if (m_security == FtpSecurity::Plain)
        return true;
    m_dataTlsFailure.clear();
    platform::TcpSocket& data = *m_dataSocket;
    data.startTls({m_control.host, m_extraCaFile, m_controlSocket->tlsSession()});
    m_waits.until(
        [&] {
            return data.isEncrypted() || !m_dataTlsFailure.empty() || !m_data.error.empty() ||
                   !m_control.error.empty();
        },
        kSendPassMs, timeLimit());
    if (data.isEncrypted())
        return true;
    if (!m_dataTlsFailure.empty())
        failStore("the data connection's TLS handshake failed: " + m_dataTlsFailure);
    else if (!m_data.error.empty())
        failStore(dataConnectionFailure());
    else
        failStore("the data connection's TLS handshake did not complete within the server time-out");
    return false;
}

bool FtpSession::sendData(const std::string& bytes)
{
    platform::TcpSocket& data = *m_dataSocket;
    const auto dropped = [&] { return !m_data.error.empty() || data.state() != platform::SocketConnected; };
    if (dropped()) {
        m_log.LogActivity("SOCKET ENCOUNTERED AN ERROR");
        failStore(dataConnectionFailure());
        return false;
    }
    // The wait lasts as long as the bytes keep moving.
    m_sendLimit.emplace(timeLimit());
    data.send(bytes);
    const auto complete = [&] { return text::equalsIgnoreCase(m_data.lastReply, kSendComplete); };
    m_waits.until([&] { return complete() || dropped() || !m_control.error.empty(); }, kSendPassMs, *m_sendLimit);
    m_sendLimit.reset();
    if (complete())
        return true;
    if (dropped()) {
        m_log.LogActivity("SOCKET ENCOUNTERED AN ERROR " + m_data.error);
        failStore(dataConnectionFailure());
        return false;
    }
    if (!m_control.error.empty() || m_waits.Quitting)
        return false;
    m_log.LogActivity("Sending Data Timed out.");
    failStore("no data moved within the server time-out");
    return false;
}

// RFC 959 4.2: closing the data connection tells the server the file is
// whole; only its 226 on the control connection says the file was stored.
bool FtpSession::awaitTransferReply()
{
    platform::TcpSocket& data = *m_dataSocket;
    const auto replied = [&] { return m_finalReplies > m_repliesBeforeStor; };
    m_waits.until(
        [&] {
            data.close();
            return replied() || !isConnected();
        },
        kFinalReplyPassMs, timeLimit());
    if (!replied()) {
        m_outOfStep = true;
        failStore("the server did not confirm the file");
        return false;
    }
    if (m_lastReplyCode == 226 && m_control.error.empty())
        return true;
    failStore(m_control.lastReply);
    return false;
}

void FtpSession::failStore(const std::string& why)
{
    // A wait cut short by quitting tells nothing of the server.
    if (!m_storeFailure.empty() || m_waits.Quitting)
        return;
    m_storeFailure = m_control.error.empty() ? why : m_control.error;
}

std::string FtpSession::dataConnectionFailure() const
{
    if (m_data.error.empty())
        return "the server closed the data connection";
    return "the data connection failed: " + m_data.error;
}

std::string FtpSession::serverKey() const
{
    return m_control.host + ":" + std::to_string(m_control.port) + " " + m_user;
}

void FtpSession::close()
{
    closeAndWait(*m_controlSocket, kClosePassMs);
    closeAndWait(*m_dataSocket, kClosePassMs);
    m_replies.clear();
}

void FtpSession::closeForShutdown()
{
    for (platform::TcpSocket* socket : {m_controlSocket.get(), m_dataSocket.get()}) {
        while (socket->state() != platform::SocketClosed) {
            socket->close();
            m_waits.pass(kShutdownPassMs);
        }
    }
}

bool FtpSession::closeAndWait(platform::TcpSocket& socket, int passMs)
{
    socket.close();
    return m_waits.until([&socket] { return socket.state() == platform::SocketClosed; }, passMs, timeLimit());
}

} // namespace tv
