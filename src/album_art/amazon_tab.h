#pragma once

#include "album_art/amazon_tables.h"
#include "shell/settings.h"
#include "shell/album_art_tab_controls.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"

#include <functional>

namespace tv {

// The Amazon tab's commands and fixed boxes: an update at once with the
// tables on, a look at a local table, and boxes that only say the web tab's
// FTP settings are used.
class AmazonTab final {
public:
    // `updateNow` runs an update as the Update Now button does.
    AmazonTab(AlbumArtTabControls& tab, Settings& settings, platform::Dialogs& dialogs, platform::Desktop& desktop,
              const AmazonTables& tables, std::function<void()> updateNow);

    void cmdTestAmazonFTPUp_Click();
    void cmdViewLocalAmazon_Click();
    void txtAmazonFTPRemotePath_Change();

private:
    AlbumArtTabControls& m_tab;
    platform::Dialogs& m_dialogs;
    platform::Desktop& m_desktop;
    const AmazonTables& m_tables;
    std::function<void()> m_updateNow;
    bool m_emptyingRemotePath = false;
};

} // namespace tv
