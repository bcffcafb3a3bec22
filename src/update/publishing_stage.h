#pragma once

#include "amazon/amazon_lookup.h"
#include "amazon/amazon_tables.h"
#include "live365/live365.h"
#include "shell/window_context.h"
#include "web/ftp_client.h"
#include "web/ftp_upload.h"
#include "web/local_pages.h"

#include <string>
#include <vector>

namespace tv {

// What an update run publishes besides the streaming servers: before them
// the album-art tables are built; after them, in this order, the FTP
// connection, the web pages, the album-art tables' upload, the connection
// closed again unless it is kept alive, and the station service.
class PublishingStage final {
public:
    struct Parts {
        FtpClient& ftp;
        FtpUpload& upload;
        LocalPages& pages;
        AmazonLookup& lookup;
        AmazonTables& tables;
        Live365& live365;
    };

    PublishingStage(WindowContext& window, Parts parts);

    void beforeServers(const std::vector<std::string>& recentItems);
    // `text`: what the servers were sent (a custom text only when one took it).
    void afterServers(const std::string& text, const std::vector<std::string>& recentItems);

private:
    void openFtpConnection();
    void publishWebPages(const std::vector<std::string>& recentItems);
    void uploadAlbumArtTables();
    void closeFtpConnection();
    void updateStationService(const std::string& text);

    WindowContext& m_window;
    Parts m_parts;
};

} // namespace tv
