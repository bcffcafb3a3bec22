#pragma once

#include "sftp/sftp_exchange.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tv::sftp {

// Where a page goes on the server: the page's path, and the temporary file
// beside it that is renamed over the page.
struct RemoteTarget {
    std::string page;
    std::string temporary;
};

// `folder` as "RemotePath" gives it (ending in "/", or empty for the login
// folder); a relative folder is the login folder's. The page and its
// temporary file are both in it.
RemoteTarget remoteTarget(std::string_view folder, std::string_view name, std::string_view temporary);

// The bytes of one request to write.
inline constexpr std::size_t kWriteChunk = 32 * 1024;

// Writes `bytes` to the temporary file and renames it over the page: with
// OpenSSH's posix-rename in one step when the server offers it, else the
// page is removed and the temporary file renamed (plain SFTP renames refuse
// an existing target). A refusal leaves the old page as it was and removes
// the temporary file. `acknowledged` hears of every write the server took.
Step uploadPage(Exchange& exchange, const RemoteTarget& target, std::string_view bytes, bool posixRename,
                const std::function<void(std::size_t)>& acknowledged);

} // namespace tv::sftp
