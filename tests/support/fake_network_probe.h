#pragma once

#include "platform/network_probe.h"

namespace tv::test {

class FakeNetworkProbe final : public platform::NetworkProbe {
public:
    bool connectedState(std::uint32_t& flagsOut, std::string& nameOut) override
    {
        flagsOut = flags;
        nameOut = name;
        return connected;
    }

    bool connected = true;
    std::uint32_t flags = platform::ConnectionLan | platform::ConnectionConfigured;
    std::string name = "LAN Connection";
};

} // namespace tv::test
