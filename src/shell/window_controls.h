#pragma once

#include "shell/activity_controls.h"
#include "shell/album_art_tab_controls.h"
#include "shell/controls.h"
#include "shell/menu_bar_controls.h"
#include "shell/streams_tab_controls.h"
#include "shell/web_tab_controls.h"

#include <array>

namespace tv {

// The main window's controls, under the names the rest of the program uses.
// Each tab and area is a part of its own, so a part takes only its own.
struct WindowControls : StreamsTabControls,
                        WebTabControls,
                        AlbumArtTabControls,
                        ActivityControls,
                        MenuBarControls {
    Form frmMain;

    // Tab strip: 0 the streams ("Shoutcast  Upload"), 1 Web, 2 Amazon; and the
    // three frames it switches.
    int selectedTab = 0;
    Label FrameShout;
    Label frameWeb;
    Label FrameAmazon;
    // 0..3 the server labels; the rest the other captions of the tabs (15
    // the web tab's hint on the marker tag, 16 to 19 the Amazon tab's).
    std::array<Label, 20> Label1;

    // Pop-up menus.
    MenuItem mnuPopup;            // "Options"
    MenuItem mnuCustomServertext; // "Send Custom text to Server"
    std::array<MenuItem, 2> mpop; // tray menu: "Show", "Close"
};

} // namespace tv
