#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// SFTP version 3 (draft-ietf-secsh-filexfer-02), the version OpenSSH's
// server speaks: the requests an upload sends, built as whole packets, and
// the replies it reads. Pure text in and out, no connection.
namespace tv::sftp {

inline constexpr std::uint32_t kVersion = 3;

// draft 3: packet types.
enum class PacketType : std::uint8_t {
    Init = 1,
    Version = 2,
    Open = 3,
    Close = 4,
    Write = 6,
    Remove = 13,
    Stat = 17,
    Rename = 18,
    Status = 101,
    Handle = 102,
    Extended = 200,
};

// draft 6.3: the flags of an open.
inline constexpr std::uint32_t kOpenWrite = 0x02;
inline constexpr std::uint32_t kOpenCreate = 0x08;
inline constexpr std::uint32_t kOpenTruncate = 0x10;

// draft 7: status codes.
enum class StatusCode : std::uint32_t {
    Ok = 0,
    Eof = 1,
    NoSuchFile = 2,
    PermissionDenied = 3,
    Failure = 4,
    BadMessage = 5,
    NoConnection = 6,
    ConnectionLost = 7,
    OpUnsupported = 8,
};

// The extension of OpenSSH's server that renames over an existing file in one
// step (rename(2)); plain SSH_FXP_RENAME refuses an existing target.
inline constexpr std::string_view kPosixRename = "posix-rename@openssh.com";

// Whole packets: the length, the type, the request id, the fields.
std::string initRequest();
std::string openRequest(std::uint32_t id, std::string_view path, std::uint32_t flags);
std::string writeRequest(std::uint32_t id, std::string_view handle, std::uint64_t offset, std::string_view data);
std::string closeRequest(std::uint32_t id, std::string_view handle);
std::string removeRequest(std::uint32_t id, std::string_view path);
std::string statRequest(std::uint32_t id, std::string_view path);
std::string renameRequest(std::uint32_t id, std::string_view from, std::string_view to);
std::string posixRenameRequest(std::uint32_t id, std::string_view from, std::string_view to);

// The id a request was built with (what its reply must carry).
std::uint32_t requestId(std::string_view request);

struct Packet {
    std::uint8_t type = 0;
    std::string body; // what follows the type
};

// Cuts whole packets out of the bytes as the channel delivers them, in any
// pieces. A length no reply of ours can have breaks the stream for good.
class PacketReader final {
public:
    // Larger than any reply to our requests; keeps a hostile length from
    // reserving memory.
    static constexpr std::uint32_t kMaxPacket = 256 * 1024;

    void feed(std::string_view bytes) { m_pending.append(bytes); }
    std::optional<Packet> next();
    bool broken() const { return m_broken; }

private:
    std::string m_pending;
    bool m_broken = false;
};

struct VersionReply {
    std::uint32_t version = 0;
    std::vector<std::pair<std::string, std::string>> extensions; // name, data
};
struct StatusReply {
    std::uint32_t id = 0;
    std::uint32_t code = 0;
    std::string message;
};
struct HandleReply {
    std::uint32_t id = 0;
    std::string handle;
};

// Each nullopt when the packet is of another type or cut short.
std::optional<VersionReply> parseVersion(const Packet& packet);
std::optional<StatusReply> parseStatus(const Packet& packet);
std::optional<HandleReply> parseHandle(const Packet& packet);
// The request id a reply starts with.
std::optional<std::uint32_t> replyId(const Packet& packet);

// Whether a version reply offers `extension` in `version` (OpenSSH's rule:
// the data names the extension's version).
bool offers(const VersionReply& reply, std::string_view extension, std::string_view version);

// What a status means, for the log: the server's message, else the code's name.
std::string describe(const StatusReply& status);

} // namespace tv::sftp
