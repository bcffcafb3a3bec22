#pragma once

#include "shell/window_controls.h"
#include "streams/streaming_servers.h"

#include <functional>
#include <string>

namespace tv::test {

// Server row i with its address and password, ticked.
void setServerRow(WindowControls& ui, int i, const std::string& address, const std::string& password);

// Server i's turn with the song, its events run by `runUntil` until the servers are done.
ServerOutcome serveSong(StreamingServers& servers, int i, const std::string& song,
                        const std::function<void(const std::function<bool()>& done)>& runUntil);

} // namespace tv::test
