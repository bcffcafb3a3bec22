#pragma once

#include "sftp/cuttable_connection.h"
#include "sftp/sftp_exchange.h"
#include "sftp/sftp_packets.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

struct ssh_session_struct;
struct ssh_channel_struct;
struct ssh_key_struct;

namespace tv::sftp {

// One SSH connection to the web server and its SFTP channel, through libssh.
// Every call blocks, each bounded by `timeoutMs`; they run on one thread at a
// time (the worker's), all but cut(), which any thread may call to end the
// connection at once.
class SshLink final : public Exchange {
public:
    explicit SshLink(int timeoutMs);
    ~SshLink() override;
    SshLink(const SshLink&) = delete;
    SshLink& operator=(const SshLink&) = delete;

    // Reads and opens the private key the login will use; nothing is sent.
    Step loadKey(const std::filesystem::path& file, const std::string& passphrase);
    // The TCP connection and the SSH handshake, which yields the host key.
    Step connect(const std::string& host, std::int32_t port);
    // The server's host key as OpenSSH prints it ("SHA256:..."), once connected.
    const std::string& fingerprint() const { return m_fingerprint; }
    // With the key loadKey() opened, or else with the password.
    Step login(const std::string& user, const std::string& password);
    // The "sftp" subsystem on a channel of its own, agreed on version 3.
    Step startSftp();
    bool offersPosixRename() const { return m_posixRename; }
    // One round trip on the SFTP channel: whether the server still answers.
    Step probe();

    std::optional<Packet> call(const std::string& request, std::string& failure) override;

    void cut() { m_connection.cut(); }

private:
    bool send(const std::string& bytes, std::string& failure);
    std::optional<Packet> receive(std::string& failure);
    std::string sshError() const;

    const int m_timeoutMs;
    CuttableConnection m_connection;
    ssh_session_struct* m_session = nullptr;
    ssh_channel_struct* m_channel = nullptr;
    ssh_key_struct* m_key = nullptr;
    std::string m_fingerprint;
    PacketReader m_reader;
    bool m_posixRename = false;
};

} // namespace tv::sftp
