#pragma once

#include "shell/controls.h"
#include "shell/settings.h"
#include "web/web_protocol.h"

#include <optional>
#include <string>

namespace tv {

// The web tab's boxes that name the web server's account.
struct WebServerBoxes {
    TextBox& server;     // "WebFTP"
    TextBox& user;       // "WebUserName"
    TextBox& password;   // "WebPassword"
    TextBox& remotePath; // "RemotePath"
    ChoiceBox& protocol; // "WebProtocol"
    CheckBox& keepAlive; // "FTPKeepAlive"
};

// The web server's account, whatever the protocol: read in this one place
// for FTP, FTPS and SFTP alike.
struct WebAccount {
    // The web tab's choice; nullopt for a name it does not know.
    std::optional<WebProtocol> protocol;
    // The server as the operator wrote it: a host, or "host:port".
    std::string address;
    std::string user;
    std::string password;
    // SFTP: a private key, its passphrase, and the host key the operator accepted.
    std::string keyFile;
    std::string passphrase;
    std::string hostKey;
    // FTPS: an authority trusted beside the system's store.
    std::string extraCaFile;
};

// The account as the settings hold it, each box standing in for a setting
// never saved; only what the chosen protocol uses is read.
WebAccount readWebAccount(const Settings& settings, const WebServerBoxes& boxes);

// "RemotePath": the page's folder and the name "local.htm" takes there. Read
// at every upload, so that a connection kept open follows an edited path.
std::string readRemotePath(const Settings& settings, const WebServerBoxes& boxes);

} // namespace tv
