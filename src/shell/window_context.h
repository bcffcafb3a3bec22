#pragma once

#include "platform/services.h"
#include "shell/activity_log.h"
#include "shell/listener_figures.h"
#include "shell/program_folder.h"
#include "shell/run_state.h"
#include "shell/server_time_out.h"
#include "shell/settings.h"
#include "shell/window_controls.h"
#include "shell/window_icon.h"
#include "shell/window_waits.h"

#include <filesystem>
#include <memory>

namespace tv {

// What the main window's parts share, held in one place: the platform, the
// controls, the settings, the activity log, the server time-out, the waits,
// the busy state, the listener figures and the timers. The parts builder hands each part
// the members it uses, never the whole.
class WindowContext final {
public:
    WindowContext(platform::Services& services, std::filesystem::path programFolder);
    WindowContext(const WindowContext&) = delete;
    WindowContext& operator=(const WindowContext&) = delete;

    void LogActivity(const std::string& message) { log.LogActivity(message); }

    platform::Services& platform;
    const ProgramFolder folder;
    WindowControls ui;
    Settings settings;
    ActivityLog log;
    ServerTimeOut serverTimeOut;
    WindowWaits waits;
    RunState run;
    WindowIcon icon;
    ListenerFigures figures;

    // The scheduler tick (200 ms) and the interval timer.
    std::unique_ptr<platform::Timer> Timer2;
    std::unique_ptr<platform::Timer> Timer1;
};

} // namespace tv
