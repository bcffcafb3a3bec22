#pragma once

#include "shell/controls.h"

#include <array>

namespace tv {

inline constexpr int kServerCount = 4;

// The main window's controls, under the names the rest of the program uses.
struct WindowControls {
    Form frmMain;

    // Tab strip: 0 Shoutcast, 1 Web, 2 Amazon; and the three frames it switches.
    int selectedTab = 0;
    Label FrameShout;
    Label frameWeb;
    Label FrameAmazon;

    // Shoutcast tab.
    std::array<TextBox, kServerCount> TxtServer;
    std::array<TextBox, kServerCount> TxtPassword;
    std::array<CheckBox, kServerCount> chkServer;
    std::array<Button, kServerCount> cmdServerSettings; // each row's settings dialog
    // 0..3 the server labels; the rest the other captions of the tabs (15
    // the web tab's hint on the marker tag).
    std::array<Label, 20> Label1;
    CheckBox chkAuto;
    TextBox txtInt;
    Button CmdUpdate;
    Button cmdShoutHelp;

    // Web tab.
    TextBox txtMarkerTag;
    TextBox txtRemotePath;
    TextBox txtWebUsername;
    TextBox txtWebPassword;
    TextBox txtFTP;
    ChoiceBox cboWebProtocol; // "WebProtocol": ftp, ftps or sftp
    CheckBox chkFTPKeepAlive;
    CheckBox chkWebActivate;
    Button CmdTest;
    Button cmdViewHtml;
    Button cmdViewHistory;

    // Amazon tab (its captions are the members 16 to 19 of the caption array).
    CheckBox chkAmazonEnable;
    CheckBox chkAmazonLarge;
    Button cmdTestAmazonFTPUp;
    Button cmdViewLocalAmazon;
    TextBox txtAmazonFTP;
    TextBox txtAmazonFTPUsername;
    TextBox txtAmazonFTPPass;
    TextBox txtAmazonFTPRemotePath;

    // Activity log and status.
    Label Frame1;       // "Recent History"
    ListBox lstHistory;
    Label lbllogpath;
    std::array<Label, kServerCount> Status; // panel i + 1 is Status[i]

    // Menu bar.
    MenuItem mnuExit;
    MenuItem mnuConfigure;
    MenuItem mnuCartwellPath;
    MenuItem mnuServer;
    MenuItem mnuServerTimeOut;
    MenuItem mnuSongTargets;
    MenuItem mnuPlayHistory;
    MenuItem mnuAutostart;
    MenuItem mnuCats;
    MenuItem mnunoActivity;
    MenuItem mnuNoActivityText;
    MenuItem mnunoActivityPeriod;
    MenuItem mnuSongHistCount;
    MenuItem mnuProperCase;
    MenuItem mnuPrepend;
    MenuItem mnuOpen;
    std::array<MenuItem, kServerCount> mnuServerBrowser;
    MenuItem mnuCustomText;
    MenuItem mnu365;
    MenuItem mnu365UserName;
    MenuItem mnu365Password;
    MenuItem mnuAbout;

    // Pop-up menus.
    MenuItem mnuPopup;             // "Options"
    MenuItem mnuCustomServertext;  // "Send Custom text to Server"
    std::array<MenuItem, 2> mpop;  // tray menu: "Show", "Close"

    // Status panel n (1-based, as the operator counts).
    Label& panel(int n) { return Status.at(static_cast<std::size_t>(n - 1)); }
};

} // namespace tv
