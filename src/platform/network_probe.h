#pragma once

#include <cstdint>
#include <string>

namespace tv::platform {

// Connected-state flags, with the values the connection description uses.
enum ConnectionFlag : std::uint32_t {
    ConnectionModem = 1,
    ConnectionLan = 2,
    ConnectionProxy = 4,
    ConnectionRasInstalled = 16,
    ConnectionOffline = 32,
    ConnectionConfigured = 64,
};

class NetworkProbe {
public:
    virtual ~NetworkProbe() = default;
    // True when the machine has a route to the internet; fills the flags and a
    // connection name where the platform knows them.
    virtual bool connectedState(std::uint32_t& flags, std::string& connectionName) = 0;
};

} // namespace tv::platform
