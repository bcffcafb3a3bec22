#pragma once

#include "shell/controls.h"
#include "shell/server_count.h"

#include <array>

namespace tv {

// The streaming servers' items: the time-out (Configure, Server) and each
// server's page (Open).
struct ServerMenu {
    MenuItem mnuServer;
    MenuItem mnuServerTimeOut;
    std::array<MenuItem, kServerCount> mnuServerBrowser;
};

// The Configure menu's items for what is published and how it reads.
struct SongRuleMenu {
    MenuItem mnuCats;
    MenuItem mnuSongHistCount;
    MenuItem mnuProperCase;
    MenuItem mnuPrepend;
};

// The "&Live 365" menu: the station service's account.
struct StationServiceMenu {
    MenuItem mnu365;
    MenuItem mnu365UserName;
    MenuItem mnu365Password;
};

// The menu bar.
struct MenuBarControls : ServerMenu, SongRuleMenu, StationServiceMenu {
    MenuItem mnuExit;
    MenuItem mnuConfigure;
    MenuItem mnuCartwellPath;
    MenuItem mnuSongTargets;
    MenuItem mnuPlayoutInput;
    MenuItem mnuPlayHistory;
    MenuItem mnuAutostart;
    MenuItem mnunoActivity;
    MenuItem mnuNoActivityText;
    MenuItem mnunoActivityPeriod;
    MenuItem mnuOpen;
    MenuItem mnuCustomText;
    MenuItem mnuAbout;
};

} // namespace tv
