#pragma once

#include "shell/controls.h"
#include "shell/server_count.h"

#include <array>

namespace tv {

// The streams tab: each streaming server's row, and the automatic updates.
struct StreamsTabControls {
    std::array<TextBox, kServerCount> TxtServer;
    std::array<TextBox, kServerCount> TxtPassword;
    std::array<CheckBox, kServerCount> chkServer;
    std::array<Button, kServerCount> cmdServerSettings; // each row's settings dialog
    CheckBox chkAuto;
    TextBox txtInt;
    Button CmdUpdate;
    Button cmdShoutHelp;
};

} // namespace tv
