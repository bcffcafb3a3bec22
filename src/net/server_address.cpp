#include "net/server_address.h"

#include "shell/failure.h"
#include "shell/numbers.h"
#include "shell/text.h"

#include <vector>

namespace tv {

std::optional<ServerAddress> parseServerAddress(std::string_view address)
{
    const std::vector<std::string> parts = text::split(text::trim(address), "://");
    if (parts.size() < 2)
        return std::nullopt;
    const std::vector<std::string> hostAndPort = text::split(parts[1], ":");
    if (hostAndPort.size() < 2)
        return std::nullopt;
    return ServerAddress{hostAndPort[0], hostAndPort[1]};
}

std::int32_t toPort(std::string_view portText)
{
    const Failure invalid(380, "The port must be a whole number from 1 to 65535");
    std::int32_t port = 0;
    try {
        port = numbers::toInt32(portText);
    } catch (const Failure&) {
        throw invalid;
    }
    if (port < 1 || port > 65535)
        throw invalid;
    return port;
}

HostAndPort parseHostAndPort(std::string_view text, std::int32_t defaultPort)
{
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return {std::string(text), defaultPort};
    return {std::string(text.substr(0, colon)), toPort(text.substr(colon + 1))};
}

} // namespace tv
