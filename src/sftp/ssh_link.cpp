#include "sftp/ssh_link.h"

#include <libssh/libssh.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace tv::sftp {
namespace {

// Far beyond any private key file: a larger file is not read into memory.
constexpr std::uintmax_t kMaxKeyFileBytes = 64 * 1024;

} // namespace

SshLink::SshLink(int timeoutMs) : m_timeoutMs(timeoutMs) {}

SshLink::~SshLink()
{
    if (m_channel)
        ssh_channel_free(m_channel);
    if (m_session) {
        // libssh closes a descriptor it was given only on some of its error
        // paths, and then forgets it: what it still holds is closed here, once.
        const socket_t socket = ssh_get_fd(m_session);
        ssh_disconnect(m_session);
        ssh_free(m_session);
        if (socket != SSH_INVALID_SOCKET)
            ::close(socket);
    }
    if (m_key)
        ssh_key_free(m_key);
}

Step SshLink::loadKey(const std::filesystem::path& file, const std::string& passphrase)
{
    const std::string name = file.string();
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status))
        return Step::refused("SFTP key file missing: " + name);
    if (!std::filesystem::is_regular_file(status))
        return Step::refused("SFTP key file unreadable: " + name + " (not a file)");
    if (std::filesystem::file_size(file, error) > kMaxKeyFileBytes)
        return Step::refused("SFTP key file unreadable: " + name + " (too large for a key)");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return Step::refused("SFTP key file unreadable: " + name + " (" + std::strerror(errno) + ")");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return Step::refused("SFTP key file unreadable: " + name);
    const int imported = ssh_pki_import_privkey_base64(text.c_str(), passphrase.empty() ? nullptr : passphrase.c_str(),
                                                       nullptr, nullptr, &m_key);
    if (imported != SSH_OK) {
        m_key = nullptr;
        return Step::refused("SFTP key file " + name +
                             " holds no private key that opens with the passphrase given (wrong passphrase?)");
    }
    return {};
}

Step SshLink::connect(const std::string& host, std::int32_t port)
{
    std::string failure;
    socket_t socket = m_connection.connect(host, port, failure);
    if (socket < 0)
        return Step::broken(failure);
    m_session = ssh_new();
    if (!m_session) {
        ::close(socket);
        return Step::broken("libssh has no session to give");
    }
    const int quiet = SSH_LOG_NOLOG;
    // The operator's own ssh configuration must not send the upload elsewhere.
    const bool processConfig = false;
    const long timeoutSeconds = std::max(1, m_timeoutMs / 1000);
    ssh_options_set(m_session, SSH_OPTIONS_LOG_VERBOSITY, &quiet);
    // Named in libssh's messages only: the connection is the descriptor's.
    ssh_options_set(m_session, SSH_OPTIONS_HOST, host.c_str());
    ssh_options_set(m_session, SSH_OPTIONS_PROCESS_CONFIG, &processConfig);
    ssh_options_set(m_session, SSH_OPTIONS_TIMEOUT, &timeoutSeconds);
    // From here libssh uses the descriptor; the destructor closes it.
    if (ssh_options_set(m_session, SSH_OPTIONS_FD, &socket) != SSH_OK) {
        ::close(socket);
        return Step::broken(sshError());
    }
    if (ssh_connect(m_session) != SSH_OK)
        return Step::broken("SSH handshake failed: " + sshError());

    ssh_key key = nullptr;
    if (ssh_get_server_publickey(m_session, &key) != SSH_OK)
        return Step::broken("the server showed no host key: " + sshError());
    unsigned char* hash = nullptr;
    std::size_t length = 0;
    const int hashed = ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length);
    ssh_key_free(key);
    if (hashed != SSH_OK)
        return Step::broken("the server's host key cannot be hashed");
    char* fingerprint = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    ssh_clean_pubkey_hash(&hash);
    if (!fingerprint)
        return Step::broken("the server's host key cannot be hashed");
    m_fingerprint = fingerprint;
    ssh_string_free_char(fingerprint);
    return {};
}

Step SshLink::login(const std::string& user, const std::string& password)
{
    if (ssh_options_set(m_session, SSH_OPTIONS_USER, user.c_str()) != SSH_OK)
        return Step::broken(sshError());
    const int result = m_key ? ssh_userauth_publickey(m_session, nullptr, m_key)
                             : ssh_userauth_password(m_session, nullptr, password.c_str());
    const std::string how = m_key ? "key" : "password";
    switch (result) {
    case SSH_AUTH_SUCCESS:
        return {};
    case SSH_AUTH_DENIED:
        return Step::refused("SFTP login refused for " + user + " (" + how + ")");
    case SSH_AUTH_PARTIAL:
        return Step::refused("SFTP login for " + user + " needs more than the " + how);
    default:
        return Step::broken("SFTP login failed: " + sshError());
    }
}

Step SshLink::startSftp()
{
    m_channel = ssh_channel_new(m_session);
    if (!m_channel)
        return Step::broken("no SSH channel: " + sshError());
    if (ssh_channel_open_session(m_channel) != SSH_OK)
        return Step::broken("no SSH channel: " + sshError());
    if (ssh_channel_request_subsystem(m_channel, "sftp") != SSH_OK)
        return Step::broken("the server offers no SFTP: " + sshError());
    std::string failure;
    if (!send(initRequest(), failure))
        return Step::broken(failure);
    const std::optional<Packet> reply = receive(failure);
    if (!reply)
        return Step::broken(failure);
    const std::optional<VersionReply> version = parseVersion(*reply);
    if (!version)
        return Step::broken("the server's SFTP greeting is no version");
    if (version->version != kVersion)
        return Step::broken("the server speaks SFTP version " + std::to_string(version->version) + ", not " +
                            std::to_string(kVersion));
    m_posixRename = offers(*version, kPosixRename, "1");
    return {};
}

Step SshLink::probe()
{
    if (!m_channel)
        return Step::broken("no SFTP channel");
    std::string failure;
    // A missing file answers as well as a present one.
    if (!call(statRequest(newId(), "."), failure))
        return Step::broken(failure);
    return {};
}

std::optional<Packet> SshLink::call(const std::string& request, std::string& failure)
{
    if (!send(request, failure))
        return std::nullopt;
    std::optional<Packet> reply = receive(failure);
    if (reply && replyId(*reply) != requestId(request)) {
        failure = "the server answered another request";
        return std::nullopt;
    }
    return reply;
}

bool SshLink::send(const std::string& bytes, std::string& failure)
{
    for (std::size_t sent = 0; sent < bytes.size();) {
        const int written =
            ssh_channel_write(m_channel, bytes.data() + sent, static_cast<std::uint32_t>(bytes.size() - sent));
        if (written <= 0) {
            failure = sshError();
            return false;
        }
        sent += static_cast<std::size_t>(written);
    }
    return true;
}

std::optional<Packet> SshLink::receive(std::string& failure)
{
    char buffer[16 * 1024];
    for (;;) {
        if (std::optional<Packet> packet = m_reader.next())
            return packet;
        if (m_reader.broken()) {
            failure = "the server sent a packet longer than any reply";
            return std::nullopt;
        }
        const int read = ssh_channel_read_timeout(m_channel, buffer, sizeof buffer, 0, m_timeoutMs);
        if (read > 0) {
            m_reader.feed(std::string_view(buffer, static_cast<std::size_t>(read)));
        } else if (read == 0) {
            failure = ssh_channel_is_eof(m_channel) ? "the server closed the SFTP channel"
                                                    : "no reply within the server time-out";
            return std::nullopt;
        } else {
            failure = sshError();
            return std::nullopt;
        }
    }
}

std::string SshLink::sshError() const
{
    const char* error = m_session ? ssh_get_error(m_session) : nullptr;
    return error && *error ? error : "the SSH connection failed";
}

} // namespace tv::sftp
