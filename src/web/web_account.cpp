#include "web/web_account.h"

namespace tv {

WebAccount readWebAccount(const Settings& settings, const WebServerBoxes& boxes)
{
    WebAccount account;
    // The protocol box is the choice itself: it saves the setting on every change.
    account.protocol = webProtocolNamed(boxes.protocol.value());
    account.address = settings.GetSetting("WebFTP", "");
    account.user = settings.GetSetting("WebUserName", boxes.user.text());
    account.password = settings.GetSetting("WebPassword", boxes.password.text());
    if (account.protocol == WebProtocol::Sftp) {
        account.keyFile = settings.GetSetting("WebKeyFile", "");
        account.passphrase = settings.GetSetting("WebKeyPassphrase", "");
        account.hostKey = settings.GetSetting("WebHostKey", "");
    } else {
        account.extraCaFile = settings.GetSetting("ExtraCaFile", "");
    }
    return account;
}

std::string readRemotePath(const Settings& settings, const WebServerBoxes& boxes)
{
    return settings.GetSetting("RemotePath", boxes.remotePath.text());
}

} // namespace tv
