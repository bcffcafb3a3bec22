#pragma once

#include "shell/window_context.h"
#include "web/ftp_client.h"
#include "web/ftp_upload.h"
#include "web/local_pages.h"

#include <string>
#include <vector>

namespace tv {

// What an update run publishes after the streaming servers, in this order:
// the FTP connection, the web pages, and the connection closed again unless
// it is kept alive.
class PublishingStage final {
public:
    PublishingStage(WindowContext& window, FtpClient& ftp, FtpUpload& upload, LocalPages& pages);

    void afterServers(const std::vector<std::string>& recentItems);

private:
    void openFtpConnection();
    void publishWebPages(const std::vector<std::string>& recentItems);
    void closeFtpConnection();

    WindowContext& m_window;
    FtpClient& m_ftp;
    FtpUpload& m_upload;
    LocalPages& m_pages;
};

} // namespace tv
