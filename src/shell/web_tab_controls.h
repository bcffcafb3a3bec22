#pragma once

#include "shell/controls.h"

namespace tv {

// The web tab: the page's marker, the web server and its account.
struct WebTabControls {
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
};

} // namespace tv
