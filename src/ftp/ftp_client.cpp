#include "ftp/ftp_client.h"

#include "net/server_address.h"
#include "shell/failure.h"
#include "shell/setting_bindings.h"
#include "shell/paths.h"
#include "shell/text.h"

#include <exception>

namespace tv {
namespace {

constexpr int kFtpPort = 21;
constexpr const char* kClosedByServer = "Connection closed by the server";

// Pass lengths of the waits, in milliseconds.
constexpr int kCommandPassMs = 3;
constexpr int kClosePassMs = 5;
constexpr int kConnectPassMs = 10;
constexpr int kLoginPassMs = 20;
constexpr int kDataClosePassMs = 100;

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

FtpClient::FtpClient(platform::DeviceFactory& devices, WindowControls& ui, Settings& settings, ActivityLog& log,
                     WindowWaits& waits, const ServerTimeOut& timeOut, platform::Dialogs& dialogs)
    : m_ui(ui)
    , m_settings(settings)
    , m_log(log)
    , m_waits(waits)
    , m_timeOut(timeOut)
    , m_dialogs(dialogs)
    , m_control(devices.createSocket())
    , m_data(devices.createSocket())
{
    installControlEvents();
    installSettingBoxes();
}

void FtpClient::installControlEvents()
{
    platform::TcpSocket::Events events;
    events.connected = [this] {
        m_log.LogActivity("FTP Connection established to: " + controlSocket().remoteHost());
        m_log.LogActivity("Waiting for welcome message...");
    };
    events.dataArrival = [this](std::size_t) { HandleFtpReply(controlSocket().read()); };
    events.closedByPeer = [this] {
        controlSocket().close();
        onControlClosed();
    };
    events.error = [this](int, const std::string& description) { onControlError(description); };
    events.encrypted = [this] { onControlEncrypted(); };
    events.tlsFailed = [this](const std::string& description) {
        failLogin("FTP TLS with " + ControlConn.Host + " failed: " + description, description);
    };
    controlSocket().setEvents(std::move(events));
}

void FtpClient::installSettingBoxes()
{
    WindowControls& ui = m_ui;
    Settings& settings = m_settings;
    bindings::bindText(settings, ui.txtRemotePath, "RemotePath");
    bindings::bindText(settings, ui.txtWebUsername, "WebUserName");
    bindings::bindText(settings, ui.txtWebPassword, "WebPassword");
    bindings::bindText(settings, ui.txtFTP, "WebFTP");
    bindings::bindTick(settings, ui.chkFTPKeepAlive, "FTPKeepAlive");
}

bool FtpClient::OpenFTPConnection()
{
    try {
        // The data socket is closed too: one left over from a failed upload
        // would otherwise hold this wait to its time-out.
        if (!closeAndWait(controlSocket(), kClosePassMs) || !closeAndWait(dataSocket(), kClosePassMs))
            m_log.LogActivity("**UNABLE TO FIRST CLEAR SOCKET IN OPENFTPCONNECTION**");
        ControlConn.ErrorText.clear();
        if (!readConnectionSettings())
            return false;
        if (!ConnectFtp(ControlConn, controlSocket())) {
            m_log.LogActivity("Failed to open FTP: " + ControlConn.Host);
            // Nothing more goes out on a connection whose login failed, and no later run takes it as kept.
            CloseFtpConnection();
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

bool FtpClient::readConnectionSettings()
{
    const WindowControls& ui = m_ui;
    const Settings& settings = m_settings;
    const std::string address = settings.GetSetting("WebFTP", "");
    ControlConn.UserName = settings.GetSetting("WebUserName", ui.txtWebUsername.text());
    ControlConn.Password = settings.GetSetting("WebPassword", ui.txtWebPassword.text());
    ControlConn.RemoteDir = paths::ExtractPath(settings.GetSetting("RemotePath", ui.txtRemotePath.text()), false, true);
    ControlConn.LastReply.clear();
    const std::string protocol = settings.GetSetting("WebProtocol", ui.cboWebProtocol.value());
    const std::optional<WebProtocol> named = webProtocolNamed(protocol);
    // Any other protocol must not fall back to plain FTP and send the password in the clear.
    if (named != WebProtocol::Ftp && named != WebProtocol::Ftps) {
        m_log.LogActivity("Unable to open FTP Connection, the web protocol is \"" + protocol + "\", not ftp or ftps!");
        return false;
    }
    m_security = named == WebProtocol::Ftps ? FtpSecurity::ExplicitTls : FtpSecurity::Plain;
    m_extraCaFile = settings.GetSetting("ExtraCaFile", "");
    try {
        HostAndPort server = parseHostAndPort(address, kFtpPort);
        ControlConn.Host = std::move(server.host);
        ControlConn.Port = server.port;
    } catch (const Failure& failure) {
        m_log.LogActivity("Unable to open FTP Connection to " + address + ": " + failure.description());
        return false;
    }
    if (ControlConn.Host.empty()) {
        m_log.LogActivity("Unable to open FTP Connection, no Remote Host!");
        return false;
    }
    if (ControlConn.Password.empty()) {
        m_log.LogActivity("Unable To open FTP, no password!");
        return false;
    }
    // A line break would let the text end the command early and add another.
    if (holdsLineBreak(ControlConn.UserName) || holdsLineBreak(ControlConn.Password)) {
        m_log.LogActivity("Unable To open FTP, the user name or the password holds a line break!");
        return false;
    }
    return true;
}

bool FtpClient::ConnectFtp(FtpConnection& conn, platform::TcpSocket& socket)
{
    if (conn.Host.empty())
        return false;
    if (conn.Port == 0)
        conn.Port = kFtpPort;
    try {
        closeAndWait(socket, kConnectPassMs);
        CurrentRemoteDir.clear();
        m_replies.clear();
        m_loginStep = LoginStep::Greeting;
        m_log.LogActivity("Connecting to FTP: " + conn.Host + " (Port " + std::to_string(conn.Port) + ")");
        try {
            socket.connect(conn.Host, conn.Port);
        } catch (const platform::SocketRefusal& refusal) {
            throw Failure(refusal.number(), refusal.what());
        }
        // The login runs as a chain of replies (see handleLoginReply); the
        // answer to "pwd" ends it.
        const bool ended = m_waits.until(
            [this, &conn] { return m_loginStep == LoginStep::LoggedIn || !conn.ErrorText.empty(); }, kLoginPassMs,
            timeLimit());
        if (!ended && !m_waits.Quitting) {
            conn.ErrorText = kTimedOut;
            m_log.LogActivity(loginTimeOutLine());
        }
    } catch (const std::exception& error) {
        conn.ErrorText = error.what();
    }
    return conn.ErrorText.empty();
}

void FtpClient::HandleFtpReply(const std::string& arrived)
{
    // RFC 959 4.2: a reply may come in pieces or several in one arrival; only
    // a whole reply moves the exchange on, and each exactly once.
    m_replies.feed(arrived);
    while (const std::optional<FtpReply> reply = m_replies.nextJoiningStrayLines())
        handleReply(*reply);
}

void FtpClient::handleReply(const FtpReply& reply)
{
    if (reply.code == 0)
        m_log.LogActivity("FTP Server response: " + reply.text);
    ControlConn.LastReply = reply.text;
    LastReplyCode = reply.code;
    if (reply.code >= 200 && reply.code <= 599)
        ++FinalReplies;
    // A refusal of what is being waited for ends that wait at once.
    if (isRefusal(reply.code) && ControlConn.ErrorText.empty())
        ControlConn.ErrorText = reply.text;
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
        PasvReplySeen = true;
        ParsePasvReply(reply.text);
        break;
    default:
        m_log.LogActivity(reply.text);
        break;
    }
}

bool FtpClient::handleLoginReply(const FtpReply& reply)
{
    const std::string& host = ControlConn.Host;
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
            controlSocket().startTls({host, m_extraCaFile, {}});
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
            sendLoginCommand(LoginStep::PassSent, "PASS " + ControlConn.Password);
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

void FtpClient::sendLoginCommand(LoginStep next, const std::string& command)
{
    m_loginStep = next;
    SendFtpCommand(controlSocket(), command);
}

void FtpClient::sendUser()
{
    m_log.LogActivity("FTP Connected. Authenticating..." + ControlConn.UserName);
    sendLoginCommand(LoginStep::UserSent, "USER " + ControlConn.UserName);
}

void FtpClient::onLoggedIn()
{
    m_log.LogActivity("FTP Login Successful.");
    if (m_security == FtpSecurity::Plain)
        sendLoginCommand(LoginStep::PwdSent, "pwd");
    else // RFC 4217 8-9: a buffer size of 0 (TLS has its own records), then private data connections.
        sendLoginCommand(LoginStep::PbszSent, "PBSZ 0");
}

void FtpClient::failLogin(const std::string& line, const std::string& why)
{
    m_loginStep = LoginStep::Failed;
    m_log.LogActivity(line);
    ControlConn.ErrorText = why;
}

void FtpClient::onControlEncrypted()
{
    if (m_loginStep != LoginStep::Handshake)
        return;
    m_log.LogActivity("FTP TLS established with " + ControlConn.Host);
    sendUser();
}

std::string FtpClient::loginTimeOutLine() const
{
    const std::string& host = ControlConn.Host;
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

bool FtpClient::SendFtpCommand(platform::TcpSocket& socket, const std::string& command)
{
    if (holdsLineBreak(command)) {
        m_log.LogActivity("**FTP " + firstWord(command) + " NOT SENT: it holds a line break**");
        return false;
    }
    socket.send(command + "\r\n");
    return true;
}

bool FtpClient::SendFtpCommandAndWait(platform::TcpSocket& socket, const std::string& command, FtpConnection& conn)
{
    // A connection that failed takes no further command.
    if (socket.state() != platform::SocketConnected || !conn.ErrorText.empty())
        return false;
    conn.LastReply.clear();
    const bool pasv = text::equalsIgnoreCase(command, "PASV");
    if (pasv)
        PasvReplySeen = false;
    if (!SendFtpCommand(socket, command)) {
        conn.ErrorText = firstWord(command) + " not sent";
        return false;
    }
    const auto concluded = [&] { return pasv ? PasvReplySeen : concludes(command, ControlConn.LastReply); };
    const bool ended =
        m_waits.until([&] { return concluded() || !conn.ErrorText.empty(); }, kCommandPassMs, timeLimit());
    if (!ended && !m_waits.Quitting)
        conn.ErrorText = kTimedOut;
    return conn.ErrorText.empty();
}

void FtpClient::onControlError(const std::string& description)
{
    m_log.LogActivity("Error Connecting to: " + ControlConn.Host);
    ControlConn.ErrorText = description;
    m_log.LogActivity(description);
}

void FtpClient::onControlClosed()
{
    m_log.LogActivity("Connection with " + ControlConn.Host + " closed.");
    // Nothing more can arrive: whatever waits on the connection ends now.
    if (ControlConn.ErrorText.empty())
        ControlConn.ErrorText = kClosedByServer;
}

void FtpClient::ParsePasvReply(const std::string& text)
{
    try {
        const std::optional<std::string_view> addressList = pasvAddressList(text);
        ControlConn.LastReply.clear();
        if (addressList)
            CreateDataSocket(std::string(*addressList));
    } catch (const std::exception& error) {
        m_log.LogActivity(std::string("**ERROR INIT DATA SOCK ") + error.what());
    }
}

bool FtpClient::CreateDataSocket(const std::string& addressList)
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
        std::string host = controlSocket().peerAddress();
        if (host.empty())
            host = address->host;
        DataConn.ErrorText.clear();
        DataConn.LastReply.clear();
        DataConn.Host = host;
        DataConn.Port = address->port;
        m_log.LogActivity("Creating Data Socket: " + host + ":" + std::to_string(address->port));

        platform::TcpSocket& data = dataSocket();
        closeAndWait(data, kDataClosePassMs);
        data.connect(host, address->port);
        const bool ended =
            m_waits.until([&] { return data.state() == platform::SocketConnected || !DataConn.ErrorText.empty(); },
                          kConnectPassMs, timeLimit());
        if (!ended && !m_waits.Quitting)
            DataConn.ErrorText = kTimedOut;
        if (!DataConn.ErrorText.empty()) {
            m_log.LogActivity("DataSocket Failed to Connect! " + DataConn.ErrorText);
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        m_log.LogActivity(std::string("Error Creating Data Socket! ") + error.what());
        return false;
    }
}

void FtpClient::startDataTls()
{
    dataSocket().startTls({ControlConn.Host, m_extraCaFile, controlSocket().tlsSession()});
}

void FtpClient::CloseFtpConnection()
{
    closeAndWait(controlSocket(), kClosePassMs);
    closeAndWait(dataSocket(), kClosePassMs);
    m_replies.clear();
}

bool FtpClient::closeAndWait(platform::TcpSocket& socket, int passMs)
{
    socket.close();
    return m_waits.until([&socket] { return socket.state() == platform::SocketClosed; }, passMs, timeLimit());
}

} // namespace tv
