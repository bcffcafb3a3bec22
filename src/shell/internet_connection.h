#pragma once

#include "platform/network_probe.h"

#include <string>

namespace tv {

// Whether the machine is on line, with one description line per flag.
class clsInternetConnection final {
public:
    explicit clsInternetConnection(platform::NetworkProbe& probe) : m_probe(probe) {}
    bool IsConnected(std::string& StrInfo);

private:
    platform::NetworkProbe& m_probe;
};

} // namespace tv
