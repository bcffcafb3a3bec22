#pragma once

#include "shell/window_signals.h"
#include "shell/failure.h"
#include "platform/dialogs.h"
#include "shell/program_folder.h"
#include "shell/listener_figures.h"
#include "shell/window_icon.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// What a streaming server's status page says, read by its fixed phrases.
struct StatusFigures {
    std::int32_t Listeners = 0;
    std::int32_t MaxListeners = 0;
    std::int32_t Peak = 0;
    bool streamUp = false; // both "Listener Peak" and "Stream is up" found
    bool complete = false; // and the maximum-listeners number was read
    // Numbers that did not convert (too large); each left its figure at 0.
    std::vector<Failure> failures;
};

StatusFigures readStatusPage(std::string_view page);

// Writes the server's status panel (or the down state) from the page; true
// when the page showed a running stream with its listener figures.
bool ParseServerFeedback(ListenerFigures& listenerFigures, platform::Dialogs& dialogs, WindowIcon& icon,
                         const ProgramFolder& folder, WindowSignals& windowSignals, const std::string& page, int index);

} // namespace tv
