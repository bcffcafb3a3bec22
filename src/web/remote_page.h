#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tv {

// The name a page takes on the web server, whatever the protocol: "local.htm"
// (in any letter case) goes under the file name of `remotePath` (the web
// tab's "RemotePath"); any other file under `remoteFile` when given, else
// under its own name.
std::string remotePageName(const std::filesystem::path& localFile, std::string_view remoteFile,
                           std::string_view remotePath);

// The name a page is written under before it is renamed over the page, in
// the page's own folder: a visitor never sees half a page, and the name only
// adds to the page's.
std::string temporaryPageName(std::string_view pageName);

} // namespace tv
