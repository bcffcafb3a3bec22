#include "platform/qt/route_network_probe.h"

#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace tv::platform::qt {
namespace {

// Route flags of the kernel (linux/route.h).
constexpr unsigned long kRouteUp = 0x0001;
constexpr unsigned long kRouteReject = 0x0200;

std::vector<std::string> fields(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string field; in >> field;)
        out.push_back(std::move(field));
    return out;
}

bool hexValue(const std::string& text, unsigned long& value)
{
    try {
        std::size_t used = 0;
        value = std::stoul(text, &used, 16);
        return used == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

bool usable(const std::string& flagsText)
{
    unsigned long flags = 0;
    return hexValue(flagsText, flags) && (flags & kRouteUp) != 0 && (flags & kRouteReject) == 0;
}

std::optional<std::string> readTable(const std::filesystem::path& path)
{
    std::ifstream file(path);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

// Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the
// first line is the header.
std::optional<std::string> defaultRouteIpv4(std::string_view table)
{
    std::istringstream in{std::string(table)};
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const std::vector<std::string> f = fields(line);
        unsigned long destination = 1, mask = 1;
        if (f.size() >= 8 && hexValue(f[1], destination) && hexValue(f[7], mask) && destination == 0 &&
            mask == 0 && usable(f[3]))
            return f[0];
    }
    return std::nullopt;
}

// Columns: destination, prefix length, source, source prefix length, next hop,
// metric, reference count, use count, flags, interface; no header.
std::optional<std::string> defaultRouteIpv6(std::string_view table)
{
    std::istringstream in{std::string(table)};
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = fields(line);
        if (f.size() >= 10 && f[0] == std::string(32, '0') && f[1] == "00" && usable(f[8]) && f[9] != "lo")
            return f[9];
    }
    return std::nullopt;
}

RouteNetworkProbe::RouteNetworkProbe(std::filesystem::path ipv4Table, std::filesystem::path ipv6Table)
    : m_ipv4Table(std::move(ipv4Table)), m_ipv6Table(std::move(ipv6Table))
{
}

bool RouteNetworkProbe::connectedState(std::uint32_t& flags, std::string& connectionName)
{
    flags = 0;
    connectionName.clear();
    const std::optional<std::string> ipv4 = readTable(m_ipv4Table);
    const std::optional<std::string> ipv6 = readTable(m_ipv6Table);
    if (!ipv4 && !ipv6)
        return true;

    std::optional<std::string> route = ipv4 ? defaultRouteIpv4(*ipv4) : std::nullopt;
    if (!route && ipv6)
        route = defaultRouteIpv6(*ipv6);
    if (!route)
        return false;
    flags = ConnectionLan | ConnectionConfigured;
    connectionName = *route;
    return true;
}

} // namespace tv::platform::qt
