#pragma once

#include "platform/dialogs.h"

#include <cstdint>

namespace tv {

// What the window is busy with, which turns commands away meanwhile.
class RunState final {
public:
    explicit RunState(platform::Dialogs& dialogs) : m_dialogs(dialogs) {}

    // While the servers are being served: the busy message box, and true.
    bool refuseWhileUploading()
    {
        if (!Uploading)
            return false;
        showBusy();
        return true;
    }
    // The busy message box: "Currently uploading data!".
    void showBusy()
    {
        m_dialogs.message({"Currently uploading data!", "Busy at the moment, please try again soon",
                           platform::Buttons::Ok, platform::Icon::Information});
    }

    bool Uploading = false;
    // An update run reads the log and starts the servers' turns.
    bool InUpdateRun = false;
    // The publishing stage of a run goes on (the web pages, the album art,
    // the station service); a newer run may start meanwhile.
    bool Publishing = false;
    // Milliseconds the scheduler tick counted since the last update run.
    std::int64_t TickCounter = 0;

private:
    platform::Dialogs& m_dialogs;
};

} // namespace tv
