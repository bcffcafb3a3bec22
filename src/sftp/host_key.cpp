#include "sftp/host_key.h"

namespace tv {

HostKeyDecision decideHostKey(std::string_view host, std::string_view expected, std::string_view offered)
{
    const std::string server(host);
    const std::string key(offered);
    if (expected.empty())
        return {HostKeyVerdict::Unknown, "SFTP host key of " + server + " is not trusted yet: " + key +
                                             " (nothing sent; the key must be accepted before pages go there)"};
    if (expected == offered)
        return {HostKeyVerdict::Trusted, "SFTP host key of " + server + " verified: " + key};
    return {HostKeyVerdict::Changed, "SFTP host key of " + server + " has CHANGED: expected " + std::string(expected) +
                                         ", the server offers " + key + ". Login refused, nothing sent"};
}

} // namespace tv
