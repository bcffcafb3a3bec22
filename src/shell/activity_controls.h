#pragma once

#include "shell/controls.h"
#include "shell/server_count.h"

#include <array>
#include <cstddef>

namespace tv {

// The activity log, the played log's path and the status panels.
struct ActivityControls {
    Label Frame1; // "Recent History"
    ListBox lstHistory;
    Label lbllogpath;
    std::array<Label, kServerCount> Status; // panel i + 1 is Status[i]

    // Status panel n (1-based, as the operator counts).
    Label& panel(int n) { return Status.at(static_cast<std::size_t>(n - 1)); }
};

} // namespace tv
