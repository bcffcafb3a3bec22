#pragma once

#include <optional>
#include <string>

namespace tv {

// The protocols the web pages go up by ("WebProtocol").
enum class WebProtocol { Ftp, Ftps, Sftp };

// The protocol a "WebProtocol" value names (in any letter case; empty is
// plain FTP); nullopt for any other value.
std::optional<WebProtocol> webProtocolNamed(const std::string& value);

} // namespace tv
