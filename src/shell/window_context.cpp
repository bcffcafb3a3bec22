#include "shell/window_context.h"

namespace tv {

WindowContext::WindowContext(platform::Services& services, std::filesystem::path programFolder)
    : platform(services)
    , folder(std::move(programFolder))
    , settings(services.settings, services.secrets)
    , log(ui.lstHistory, services.clock, folder.path())
    , serverTimeOut(services.clock)
    , waits(services.loop)
    , run(services.dialogs)
    , icon(services.desktop, folder)
    , figures(ui.Status, ui.Frame1)
    , Timer2(services.devices.createTimer())
    , Timer1(services.devices.createTimer())
{
    settings.watchSecrets([this](const std::string& key, const std::string& value) { log.secrets().hold(key, value); });
}

} // namespace tv
