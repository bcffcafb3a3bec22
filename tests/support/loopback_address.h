#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <vector>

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

// The first of `count` consecutive loopback ports that all bound just now, or
// -1. Below Linux's default ephemeral range (32768 up), so no client socket of
// a parallel test takes a port between this check and the server's bind.
inline int freeLoopbackPorts(int count)
{
    constexpr int kLowestPort = 20000;
    constexpr int kHighestPort = 32767;
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> pick(kLowestPort, kHighestPort - count + 1);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int first = pick(random);
        std::vector<int> held;
        for (int port = first; port < first + count; ++port) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in address = loopbackAddress(port);
            if (fd < 0)
                break;
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                ::close(fd);
                break;
            }
            held.push_back(fd);
        }
        const bool allFree = static_cast<int>(held.size()) == count;
        for (const int fd : held)
            ::close(fd);
        if (allFree)
            return first;
    }
    return -1;
}

} // namespace tv::test
