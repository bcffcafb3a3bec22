#include "shell/internet_connection.h"

#include <cstdint>

namespace tv {

bool clsInternetConnection::IsConnected(std::string& StrInfo)
{
    std::uint32_t flags = 0;
    std::string connectionName;
    const bool connected = m_probe.connectedState(flags, connectionName);

    std::string description;
    const auto line = [&description](const char* text) { description += std::string(text) + "\r\n"; };
    if (flags & platform::ConnectionModem)
        line("Connection uses a modem.");
    if (flags & platform::ConnectionLan)
        line("Connection uses LAN.");
    if (flags & platform::ConnectionProxy)
        line("Connection is via Proxy.");
    if (flags & platform::ConnectionOffline)
        line("Connection is Off-line.");
    line((flags & platform::ConnectionConfigured) ? "Connection is Configured." : "Connection is Not Configured.");
    if (flags & platform::ConnectionRasInstalled)
        line("System has RAS installed.");
    StrInfo = description;
    return connected;
}

} // namespace tv
