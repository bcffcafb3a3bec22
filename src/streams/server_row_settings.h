#pragma once

#include <string>

namespace tv {

// How one streaming-server row speaks to its server, as the row's settings
// dialog shows and edits it.
struct ServerRowSettings {
    std::string kind;    // "shoutcast1", "shoutcast2" or "icecast2"
    std::string mount;   // Icecast 2: the mount, such as "/stream"
    std::string user;    // Icecast 2: the user of the row's password
    std::string sid;     // Shoutcast 2: the stream id
    std::string charset; // "log", "windows-1252" or "utf-8"
    friend bool operator==(const ServerRowSettings&, const ServerRowSettings&) = default;
};

} // namespace tv
