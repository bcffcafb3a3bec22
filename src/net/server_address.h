#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

// A server box's "http://host:port" taken apart.
struct ServerAddress {
    std::string host;
    std::string portText;
};

// Blanks around the address are removed; the part between the first and the
// second "://" is split at ":". Nothing when there is no "://" or that part
// holds no ":" (the address the operator must correct).
std::optional<ServerAddress> parseServerAddress(std::string_view address);

// A port text as a whole number from 1 to 65535 (a fraction goes to the
// nearest, halves to even); anything else throws tv::Failure.
std::int32_t toPort(std::string_view portText);

// A service's address as a setting holds it: "host", or "host:port" with a
// port from 1 to 65535 (anything else throws tv::Failure).
struct HostAndPort {
    std::string host;
    std::int32_t port = 0;
};
HostAndPort parseHostAndPort(std::string_view text, std::int32_t defaultPort);

} // namespace tv
