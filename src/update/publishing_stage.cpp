#include "update/publishing_stage.h"

#include "shell/skip_failure.h"

#include <filesystem>
#include <system_error>

namespace tv {

PublishingStage::PublishingStage(WindowContext& window, FtpClient& ftp, FtpUpload& upload, LocalPages& pages)
    : m_window(window), m_ftp(ftp), m_upload(upload), m_pages(pages)
{
}

void PublishingStage::afterServers(const std::vector<std::string>& recentItems)
{
    // A step that fails is reported by itself; the next one still runs.
    skipOnFailure([this] { openFtpConnection(); });
    skipOnFailure([&] { publishWebPages(recentItems); });
    skipOnFailure([this] { closeFtpConnection(); });
}

void PublishingStage::openFtpConnection()
{
    const WindowControls& ui = m_window.ui;
    if (!ui.chkWebActivate.ticked() && !ui.chkAmazonEnable.ticked())
        return;
    // A connection kept alive from the last run is used as it stands.
    if (m_ftp.controlSocket().state() == platform::SocketConnected)
        return;
    if (!m_ftp.OpenFTPConnection())
        m_window.LogActivity("No FTP data will be sent. No Connection.");
}

void PublishingStage::publishWebPages(const std::vector<std::string>& recentItems)
{
    if (!m_window.ui.chkWebActivate.ticked())
        return;
    m_pages.UpdateLocalHtml({}, nullptr);
    m_upload.UpdateRemoteHtml(m_pages.localPage(), "");
    std::error_code error;
    if (!std::filesystem::exists(m_pages.historyPage(), error))
        return;
    m_pages.UpdateLocalHtml(m_pages.historyPage(), &recentItems);
    m_upload.UpdateRemoteHtml(m_pages.historyPage(), "");
}

void PublishingStage::closeFtpConnection()
{
    if (!m_window.ui.chkFTPKeepAlive.ticked())
        m_ftp.CloseFtpConnection();
}

} // namespace tv
