#pragma once

#include "platform/network_probe.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tv::platform::qt {

// On line when the kernel's routing tables hold a default route (Linux:
// /proc/net/route and /proc/net/ipv6_route). Where neither table can be read
// the platform can't tell, and that counts as connected.
class RouteNetworkProbe final : public NetworkProbe {
public:
    RouteNetworkProbe(std::filesystem::path ipv4Table = "/proc/net/route",
                      std::filesystem::path ipv6Table = "/proc/net/ipv6_route");

    bool connectedState(std::uint32_t& flags, std::string& connectionName) override;

private:
    std::filesystem::path m_ipv4Table;
    std::filesystem::path m_ipv6Table;
};

// The interface of the first usable default route in a table's text, if any.
std::optional<std::string> defaultRouteIpv4(std::string_view table);
std::optional<std::string> defaultRouteIpv6(std::string_view table);

} // namespace tv::platform::qt
