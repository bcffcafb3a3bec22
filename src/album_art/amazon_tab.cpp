#include "album_art/amazon_tab.h"

#include "shell/setting_bindings.h"

#include <system_error>
#include <utility>

namespace tv {

AmazonTab::AmazonTab(AlbumArtTabControls& tab, Settings& settings, platform::Dialogs& dialogs,
                     platform::Desktop& desktop, const AmazonTables& tables, std::function<void()> updateNow)
    : m_tab(tab)
    , m_dialogs(dialogs)
    , m_desktop(desktop)
    , m_tables(tables)
    , m_updateNow(std::move(updateNow))
{
    // The box's value as the window is designed, before its change handling exists.
    tab.txtAmazonFTPRemotePath.setText("/");
    bindings::bindMouseTick(settings, tab.chkAmazonEnable, "AmazonEnabled");
    bindings::bindMouseTick(settings, tab.chkAmazonLarge, "LargeAmazon");
    tab.cmdTestAmazonFTPUp.onClick = [this] { cmdTestAmazonFTPUp_Click(); };
    tab.cmdViewLocalAmazon.onClick = [this] { cmdViewLocalAmazon_Click(); };
    tab.txtAmazonFTPRemotePath.onChange = [this] { txtAmazonFTPRemotePath_Change(); };
}

void AmazonTab::cmdTestAmazonFTPUp_Click()
{
    // By code, not by mouse: the stored choice stays as it was.
    m_tab.chkAmazonEnable.setTicked(true);
    m_updateNow();
}

void AmazonTab::cmdViewLocalAmazon_Click()
{
    const platform::Answer answer = m_dialogs.message({"Click Yes to view UK Amazon Table, No to view US version.",
                                                       "Choose which table to view.", platform::Buttons::YesNoCancel});
    if (answer != platform::Answer::Yes && answer != platform::Answer::No)
        return;
    const bool uk = answer == platform::Answer::Yes;
    std::error_code missing;
    if (std::filesystem::exists(m_tables.tablePage(uk), missing))
        m_desktop.openDocument(m_tables.tablePage(uk).string());
    else
        m_dialogs.message({uk ? "Currently, No UK Amazon Table Exists." : "Currently, No US Amazon Table Exists."});
}

void AmazonTab::txtAmazonFTPRemotePath_Change()
{
    if (m_emptyingRemotePath)
        return;
    m_dialogs.message({"Uses the same remote path as the WebServer (Internet Page) Tab", "Switch Tabs to change.",
                       platform::Buttons::Ok, platform::Icon::Information});
    m_emptyingRemotePath = true;
    m_tab.txtAmazonFTPRemotePath.setText("");
    m_emptyingRemotePath = false;
}

} // namespace tv
