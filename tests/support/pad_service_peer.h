#pragma once

#include "fake_network.h"

#include <string>

namespace tv::test {

// A Rivendell PAD service's side of the connection on the fake network: the test makes it speak.
class PadService final : public FakePeer {
public:
    void accepted(FakeSocket& socket) override { connection = &socket; }
    void received(FakeSocket&, const std::string& bytes) override { heard += bytes; }
    void closedByClient(FakeSocket& socket) override
    {
        if (connection == &socket)
            connection = nullptr;
    }

    FakeSocket* connection = nullptr;
    std::string heard;
};

// One PAD update of log machine `machine`, on air, of the log "MAIN", with `now` as its JSON, ended by an empty
// line as the service ends each.
inline std::string padUpdate(int machine, const std::string& now)
{
    return "{\r\n  \"padUpdate\": {\r\n    \"machine\": " + std::to_string(machine) +
           ",\r\n    \"onairFlag\": true,\r\n    \"log\": {\"name\": \"MAIN\"},\r\n    \"now\": " + now +
           "\r\n  }\r\n}\r\n\r\n";
}

} // namespace tv::test
