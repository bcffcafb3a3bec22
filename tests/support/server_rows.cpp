#include "server_rows.h"

namespace tv::test {

void setServerRow(WindowControls& ui, int i, const std::string& address, const std::string& password)
{
    ui.TxtServer.at(i).setText(address);
    ui.TxtPassword.at(i).setText(password);
    ui.chkServer.at(i).setTicked(true);
}

ServerOutcome serveSong(StreamingServers& servers, int i, const std::string& song,
                        const std::function<void(const std::function<bool()>& done)>& runUntil)
{
    const ServerOutcome started = servers.UpdateStreamingServer(i, song);
    if (started == ServerOutcome::ConfigError)
        return started;
    runUntil([&servers] { return !servers.busy(); });
    return servers.lastOutcome(i).value_or(ServerOutcome::Failed);
}

} // namespace tv::test
