#include "web/web_protocol.h"

#include "shell/text.h"

#include <array>
#include <utility>

namespace tv {
namespace {

constexpr std::array<std::pair<WebProtocol, const char*>, 3> kProtocolNames{
    {{WebProtocol::Ftp, "ftp"}, {WebProtocol::Ftps, "ftps"}, {WebProtocol::Sftp, "sftp"}}};

} // namespace

std::optional<WebProtocol> webProtocolNamed(const std::string& value)
{
    if (value.empty())
        return WebProtocol::Ftp;
    for (const auto& [protocol, name] : kProtocolNames)
        if (text::equalsIgnoreCase(value, name))
            return protocol;
    return std::nullopt;
}

} // namespace tv
