#pragma once

#include <netinet/in.h>

#include <cstdint>

namespace tv::test {

// 127.0.0.1 on `port`, for the loopback servers the tests start.
inline sockaddr_in loopbackAddress(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace tv::test
