#pragma once

#include "platform/services.h"
#include "shell/activity_log.h"
#include "shell/server_time_out.h"
#include "shell/settings.h"
#include "shell/time_limit.h"
#include "shell/window_controls.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tv {

// What the main window's parts share: the platform, the controls, the
// settings, the activity log, the server time-out, the timers and sockets,
// and the two flags that turn work away. Each subsystem takes a reference to
// it.
class WindowContext final {
public:
    WindowContext(platform::Services& services, std::filesystem::path programFolder);
    WindowContext(const WindowContext&) = delete;
    WindowContext& operator=(const WindowContext&) = delete;

    void LogActivity(const std::string& message) { log.LogActivity(message); }
    // A file or folder of the program folder, such as "icons/start.ico".
    std::filesystem::path programFile(const std::string& relative) const { return programFolder / relative; }
    // The window's icon, from an .ico file of the program folder.
    void setWindowIcon(const std::string& relative);
    // The diagnostic switch: while its marker file exists, routines show the
    // failures they otherwise pass over in silence.
    bool diagnosticsOn() const;
    // While the servers are being served: the busy message box, and true.
    bool refuseWhileUploading();
    // The busy message box: "Currently uploading data!".
    void showBusy();
    // Lets events run, `passMs` a pass, until `done` holds (true), or the
    // program quits or `limit` passes (false).
    bool waitUntil(const std::function<bool()>& done, int passMs, const TimeLimit& limit);

    platform::Services& platform;
    const std::filesystem::path programFolder;
    WindowControls ui;
    Settings settings;
    ActivityLog log;
    ServerTimeOut serverTimeOut;

    // The scheduler tick (200 ms) and the interval timer.
    std::unique_ptr<platform::Timer> Timer2;
    std::unique_ptr<platform::Timer> Timer1;
    // Element 0 carries HTTP, element 1 the FTP control connection.
    std::array<std::unique_ptr<platform::TcpSocket>, 2> Winsock;
    std::unique_ptr<platform::TcpSocket> WinsockData;

    bool Quitting = false;
    bool Uploading = false;
    // An update run is going on, publishing stage included.
    bool InUpdateRun = false;
    // Milliseconds the scheduler tick counted since the last update run.
    std::int64_t TickCounter = 0;
};

} // namespace tv
