#include "sftp/sftp_packets.h"

#include <algorithm>

namespace tv::sftp {
namespace {

// draft 3: every number is big-endian, every string its length and its bytes.
void putU32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void putU64(std::string& out, std::uint64_t value)
{
    putU32(out, static_cast<std::uint32_t>(value >> 32));
    putU32(out, static_cast<std::uint32_t>(value & 0xFFFFFFFF));
}

void putString(std::string& out, std::string_view text)
{
    putU32(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

std::string framed(PacketType type, std::string_view fields)
{
    std::string packet;
    packet.reserve(5 + fields.size());
    putU32(packet, static_cast<std::uint32_t>(fields.size() + 1));
    packet.push_back(static_cast<char>(type));
    packet.append(fields);
    return packet;
}

std::string withId(std::uint32_t id)
{
    std::string fields;
    putU32(fields, id);
    return fields;
}

// Reads the fields of a reply front to back; any field cut short fails the rest.
class FieldReader {
public:
    explicit FieldReader(std::string_view bytes) : m_rest(bytes) {}

    std::optional<std::uint32_t> u32()
    {
        if (m_rest.size() < 4)
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(m_rest[static_cast<std::size_t>(i)]);
        m_rest.remove_prefix(4);
        return value;
    }
    std::optional<std::string> string()
    {
        const std::optional<std::uint32_t> length = u32();
        if (!length || *length > m_rest.size())
            return std::nullopt;
        std::string text(m_rest.substr(0, *length));
        m_rest.remove_prefix(*length);
        return text;
    }
    bool atEnd() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

bool is(const Packet& packet, PacketType type)
{
    return packet.type == static_cast<std::uint8_t>(type);
}

} // namespace

std::string initRequest()
{
    std::string fields;
    putU32(fields, kVersion);
    return framed(PacketType::Init, fields);
}

std::string openRequest(std::uint32_t id, std::string_view path, std::uint32_t flags)
{
    std::string fields = withId(id);
    putString(fields, path);
    putU32(fields, flags);
    putU32(fields, 0); // no attributes: the server's default mode
    return framed(PacketType::Open, fields);
}

std::string writeRequest(std::uint32_t id, std::string_view handle, std::uint64_t offset, std::string_view data)
{
    std::string fields = withId(id);
    putString(fields, handle);
    putU64(fields, offset);
    putString(fields, data);
    return framed(PacketType::Write, fields);
}

std::string closeRequest(std::uint32_t id, std::string_view handle)
{
    std::string fields = withId(id);
    putString(fields, handle);
    return framed(PacketType::Close, fields);
}

std::string removeRequest(std::uint32_t id, std::string_view path)
{
    std::string fields = withId(id);
    putString(fields, path);
    return framed(PacketType::Remove, fields);
}

std::string statRequest(std::uint32_t id, std::string_view path)
{
    std::string fields = withId(id);
    putString(fields, path);
    return framed(PacketType::Stat, fields);
}

std::string renameRequest(std::uint32_t id, std::string_view from, std::string_view to)
{
    std::string fields = withId(id);
    putString(fields, from);
    putString(fields, to);
    return framed(PacketType::Rename, fields);
}

std::string posixRenameRequest(std::uint32_t id, std::string_view from, std::string_view to)
{
    std::string fields = withId(id);
    putString(fields, kPosixRename);
    putString(fields, from);
    putString(fields, to);
    return framed(PacketType::Extended, fields);
}

std::uint32_t requestId(std::string_view request)
{
    return FieldReader(request.substr(std::min<std::size_t>(5, request.size()))).u32().value_or(0);
}

std::optional<Packet> PacketReader::next()
{
    if (m_broken || m_pending.size() < 4)
        return std::nullopt;
    const std::uint32_t length = *FieldReader(m_pending).u32();
    if (length == 0 || length > kMaxPacket) {
        m_broken = true;
        return std::nullopt;
    }
    if (m_pending.size() - 4 < length)
        return std::nullopt;
    Packet packet{static_cast<std::uint8_t>(m_pending[4]), m_pending.substr(5, length - 1)};
    m_pending.erase(0, 4 + static_cast<std::size_t>(length));
    return packet;
}

std::optional<VersionReply> parseVersion(const Packet& packet)
{
    if (!is(packet, PacketType::Version))
        return std::nullopt;
    FieldReader fields(packet.body);
    VersionReply reply;
    const std::optional<std::uint32_t> version = fields.u32();
    if (!version)
        return std::nullopt;
    reply.version = *version;
    while (!fields.atEnd()) {
        std::optional<std::string> name = fields.string();
        std::optional<std::string> data = fields.string();
        if (!name || !data)
            return std::nullopt;
        reply.extensions.emplace_back(std::move(*name), std::move(*data));
    }
    return reply;
}

std::optional<StatusReply> parseStatus(const Packet& packet)
{
    if (!is(packet, PacketType::Status))
        return std::nullopt;
    FieldReader fields(packet.body);
    const std::optional<std::uint32_t> id = fields.u32();
    const std::optional<std::uint32_t> code = id ? fields.u32() : std::nullopt;
    if (!code)
        return std::nullopt;
    // The message (and its language tag) came with draft 3; be lenient with
    // servers that leave them out.
    return StatusReply{*id, *code, fields.string().value_or("")};
}

std::optional<HandleReply> parseHandle(const Packet& packet)
{
    if (!is(packet, PacketType::Handle))
        return std::nullopt;
    FieldReader fields(packet.body);
    const std::optional<std::uint32_t> id = fields.u32();
    std::optional<std::string> handle = id ? fields.string() : std::nullopt;
    if (!handle)
        return std::nullopt;
    return HandleReply{*id, std::move(*handle)};
}

std::optional<std::uint32_t> replyId(const Packet& packet)
{
    return FieldReader(packet.body).u32();
}

bool offers(const VersionReply& reply, std::string_view extension, std::string_view version)
{
    for (const auto& [name, data] : reply.extensions)
        if (name == extension && data == version)
            return true;
    return false;
}

std::string describe(const StatusReply& status)
{
    if (!status.message.empty())
        return status.message;
    switch (static_cast<StatusCode>(status.code)) {
    case StatusCode::Ok:
        return "Success";
    case StatusCode::Eof:
        return "End of file";
    case StatusCode::NoSuchFile:
        return "No such file";
    case StatusCode::PermissionDenied:
        return "Permission denied";
    case StatusCode::Failure:
        return "Failure";
    case StatusCode::BadMessage:
        return "Bad message";
    case StatusCode::NoConnection:
        return "No connection";
    case StatusCode::ConnectionLost:
        return "Connection lost";
    case StatusCode::OpUnsupported:
        return "Operation unsupported";
    }
    return "Status " + std::to_string(status.code);
}

} // namespace tv::sftp
