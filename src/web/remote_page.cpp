#include "web/remote_page.h"

#include "shell/paths.h"
#include "shell/text.h"

namespace tv {

std::string remotePageName(const std::filesystem::path& localFile, std::string_view remoteFile,
                           std::string_view remotePath)
{
    const std::string localName = localFile.filename().string();
    if (text::equalsIgnoreCase(localName, "local.htm"))
        return paths::GetJustFileName(remotePath, true);
    return remoteFile.empty() ? localName : std::string(remoteFile);
}

std::string temporaryPageName(std::string_view pageName)
{
    return std::string(".").append(pageName).append(".tvpart");
}

} // namespace tv
