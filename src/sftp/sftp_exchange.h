#pragma once

#include "sftp/sftp_packets.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tv::sftp {

// How one step on the server ended.
struct Step {
    bool ok = true;
    std::string failure; // why not, for the log
    bool lost = false;   // the connection is gone or no longer to be trusted

    static Step refused(std::string why) { return {false, std::move(why), false}; }
    static Step broken(std::string why) { return {false, std::move(why), true}; }
};

// One request at a time on an open SFTP channel, and the reply that carries
// its id.
class Exchange {
public:
    virtual ~Exchange() = default;

    // The reply to `request`; nullopt when the connection failed, with why in `failure`.
    virtual std::optional<Packet> call(const std::string& request, std::string& failure) = 0;

    std::uint32_t newId() { return m_nextId++; }

private:
    std::uint32_t m_nextId = 1;
};

} // namespace tv::sftp
