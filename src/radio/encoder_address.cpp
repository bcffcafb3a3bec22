#include "radio/encoder_address.h"

#include "shell/text.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace tv {
namespace {

using Kind = platform::EncoderAddress::Kind;

std::optional<int> portOf(std::string_view digits)
{
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    const int port = std::stoi(std::string(digits));
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// "host:port", an IPv6 host in brackets ("[::1]:5000").
std::variant<platform::EncoderAddress, std::string> hostAndPort(Kind kind, std::string_view rest,
                                                                 std::string_view text)
{
    const std::size_t colon = rest.rfind(':');
    std::optional<int> port;
    if (colon != std::string_view::npos)
        port = portOf(rest.substr(colon + 1));
    if (!port)
        return "the encoder's address \"" + std::string(text) + "\" has no port from 1 to 65535";
    std::string_view host = rest.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty())
        return "the encoder's address \"" + std::string(text) + "\" has no host";
    platform::EncoderAddress address;
    address.kind = kind;
    address.host = std::string(host);
    address.port = *port;
    return address;
}

} // namespace

std::variant<platform::EncoderAddress, std::string> parseEncoderAddress(std::string_view text, int baud)
{
    const std::string_view trimmed = text::trimmedView(text);
    struct Scheme {
        std::string_view prefix;
        Kind kind;
    };
    constexpr Scheme kSchemes[] = {
        {"tcp://", Kind::Tcp},
        {"udp://", Kind::Udp},
        {"serial:", Kind::Serial},
        {"pipe:", Kind::Pipe},
    };
    for (const Scheme& scheme : kSchemes) {
        if (!text::startsWithIgnoreCase(trimmed, scheme.prefix))
            continue;
        const std::string_view rest = trimmed.substr(scheme.prefix.size());
        if (scheme.kind == Kind::Tcp || scheme.kind == Kind::Udp)
            return hostAndPort(scheme.kind, rest, trimmed);
        if (rest.empty())
            return "the encoder's address \"" + std::string(trimmed) + "\" names no device or pipe";
        if (scheme.kind == Kind::Serial && baud <= 0)
            return "the serial line's speed " + std::to_string(baud) + " is no baud rate";
        platform::EncoderAddress address;
        address.kind = scheme.kind;
        address.path = std::string(rest);
        address.baud = baud;
        return address;
    }
    return "the encoder's address \"" + std::string(trimmed) +
           "\" is none of tcp://host:port, udp://host:port, serial:/dev/ttyUSB0 or pipe:/path";
}

} // namespace tv
