#include "shell/window_context.h"

#include <system_error>

namespace tv {

WindowContext::WindowContext(platform::Services& services, std::filesystem::path folder)
    : platform(services),
      programFolder(std::move(folder)),
      settings(services.settings, services.secrets),
      log(ui.lstHistory, services.clock, programFolder),
      serverTimeOut(services.clock),
      Timer2(services.devices.createTimer()),
      Timer1(services.devices.createTimer()),
      Winsock{services.devices.createSocket(), services.devices.createSocket()},
      WinsockData(services.devices.createSocket())
{
    settings.watchSecrets([this](const std::string& key, const std::string& value) { log.secrets().hold(key, value); });
}

void WindowContext::setWindowIcon(const std::string& relative)
{
    platform.desktop.setWindowIcon(programFile(relative).string());
}

bool WindowContext::diagnosticsOn() const
{
#ifdef _WIN32
    const std::filesystem::path marker = "c:\\ocxok.txt";
#else
    const std::filesystem::path marker = programFile("ocxok.txt");
#endif
    std::error_code ignored;
    return std::filesystem::exists(marker, ignored);
}

bool WindowContext::refuseWhileUploading()
{
    if (!Uploading)
        return false;
    showBusy();
    return true;
}

void WindowContext::showBusy()
{
    platform.dialogs.message({"Currently uploading data!", "Busy at the moment, please try again soon",
                              platform::Buttons::Ok, platform::Icon::Information});
}

bool WindowContext::waitUntil(const std::function<bool()>& done, int passMs, const TimeLimit& limit)
{
    for (;;) {
        if (done())
            return true;
        if (Quitting || limit.passed())
            return false;
        platform.loop.wait(passMs);
    }
}

} // namespace tv
