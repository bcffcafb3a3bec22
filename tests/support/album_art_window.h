#pragma once

#include "activity_messages.h"
#include "fake_platform.h"
#include "ftp_peer.h"
#include "log_recorder.h"
#include "main_window/window_parts.h"
#include "temp_folder.h"

#include <string>

namespace tv::test {

// The album-art part of the window on the fake platform: the album-art
// service a scripted peer on 127.0.0.1:4080 (both shops), a scripted FTP
// server, every activity-log message collected.
struct AlbumArtWindow {
    static constexpr int kServicePort = 4080;

    AlbumArtWindow()
    {
        // service is already built when the body runs, so the fake network can route the port to
        // it.
        platform.network.listen("127.0.0.1", kServicePort, service);
        platform.settings.values["AmazonUKHost"] = "127.0.0.1:" + std::to_string(kServicePort);
        platform.settings.values["AmazonUSHost"] = "127.0.0.1:" + std::to_string(kServicePort);
        window.ui.txtFTP.setText(ScriptedFtpServer::kHost);
        window.ui.txtWebUsername.setText("station");
        window.ui.txtWebPassword.setText("secret");
        window.ui.txtRemotePath.setText("/pages/now.htm");
        window.ui.chkAmazonEnable.setTicked(true);
    }

    // The service's answer to one search: found with these pictures and link.
    static std::string found(const std::string& small, const std::string& medium, const std::string& large,
                             const std::string& link)
    {
        // No Content-Length is sent, so the message ends only where the peer closes.
        return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n<ProductInfo><Details url=\"" + link +
               "\"><ImageUrlSmall>" + small + "</ImageUrlSmall><ImageUrlMedium>" + medium +
               "</ImageUrlMedium><ImageUrlLarge>" + large + "</ImageUrlLarge></Details></ProductInfo>";
    }
    static std::string pictures(const std::string& name)
    {
        return found("http://img.example/" + name + ".S.jpg", "http://img.example/" + name + ".M.jpg",
                     "http://img.example/" + name + ".L.jpg", "http://shop.example/" + name + "?xm2");
    }
    static std::string noMatch()
    {
        // Carries the no-match text with no Details element.
        return "HTTP/1.1 200 OK\r\n\r\n<Error>There are no exact matches for the search.</Error>";
    }

    // The request line is the head up to its first CRLF. at() throws when fewer than i + 1
    // requests have arrived.
    std::string requestLine(std::size_t i) const
    {
        return service.requests.at(i).substr(0, service.requests.at(i).find("\r\n"));
    }

    // Declaration order matters: parts needs folder's path and platform's services, and logged
    // needs window.
    TempFolder folder;
    FakePlatform platform;
    WindowParts parts{platform.services, platform.windowDialogs, folder.path()};
    WindowContext& window = parts.window;
    FtpSession& ftp = parts.ftp;
    AmazonLookup& lookup = parts.lookup;
    AmazonTables& tables = parts.tables;
    ScriptedPeer service;
    ScriptedFtpServer ftpServer{platform.network};
    LogRecorder logged{window.log};
};

} // namespace tv::test
